#pragma once

#include "devices/device_records.h"
#include "guis/block_frame.h"
#include "guis/identity_fields.h"

#include <optional>

class ElectromagDevice;
class LogPane;
class PictureLabel;
class QLabel;
class QLineEdit;

// What the identity block shows; an empty text shows as "—".
struct ShownIdentity {
    QString model;
    QString device_id;
    QString sensor_coeff;
    QString tag;
};

// "Информация о приборе" of the electromagnetic user screen: model, tag and
// sensor coefficient beside the picture; the tag is written with the
// descriptor and date the instrument holds (command 18 writes all three).
class ElectromagIdentityBlock : public BlockFrame {
    Q_OBJECT
public:
    // `detected` is the screen's detection record, read at each read.
    ElectromagIdentityBlock(ElectromagDevice &device, LogPane *log, const std::optional<DeviceIdentity> &detected,
                            QWidget *parent = nullptr);

    void read_device_info();
    void update_device_info(const ShownIdentity &info);
    void write_tag();

    QLabel *model_label() const { return model_; }
    QLineEdit *tag_entry() const { return tag_; }
    QLabel *coefficient_label() const { return coefficient_; }
    PictureLabel *picture() const { return picture_; }

private:
    // Descriptor and date of the instrument, written back with a new tag;
    // known once a tag block read succeeded.
    std::optional<HeldTagBlock> held_;
    // Keeps them from a reply to command 13 (nothing: no reply).
    void remember_tag_block(const std::optional<TagRecord> &record);

    ElectromagDevice &device_;
    LogPane *log_;
    const std::optional<DeviceIdentity> &detected_;
    QLabel *model_;
    QLineEdit *tag_;
    QLabel *coefficient_;
    PictureLabel *picture_;
};
