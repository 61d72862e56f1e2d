#pragma once

#include "devices/device_records.h"
#include "guis/block_frame.h"
#include "guis/identity_fields.h"

#include <optional>

class LogPane;
class PictureLabel;
class QLabel;
class QLineEdit;
class VortexDevice;

// What the information block shows: the model, the device type code whose
// picture it shows and the tag; a missing part shows "—" (no picture for
// a missing code).
struct ShownDeviceInfo {
    std::optional<QString> model;
    std::optional<QString> device_id;
    std::optional<QString> tag;
};

// "Информация о приборе" of the vortex user screen: model and tag beside the
// picture; the tag is written with the descriptor and date the instrument
// holds (command 18 writes all three).
class VortexIdentityBlock : public BlockFrame {
    Q_OBJECT
public:
    // `detected` is the screen's detection record, read at each read.
    VortexIdentityBlock(VortexDevice &device, LogPane *log, const std::optional<DeviceIdentity> &detected,
                        QWidget *parent = nullptr);

    void read_device_info();
    void update_device_info(const ShownDeviceInfo &info);
    void write_tag();

    QLabel *info_model_var() const { return info_model_var_; }
    QLineEdit *info_tag_var() const { return info_tag_var_; }
    PictureLabel *device_img_label() const { return device_img_label_; }

private:

    VortexDevice &device_;
    LogPane *log_;
    const std::optional<DeviceIdentity> &detected_;
    // The descriptor and date of the last command 13 reply, sent back with a tag.
    std::optional<HeldTagBlock> held_;
    QLabel *info_model_var_ = nullptr;
    QLineEdit *info_tag_var_ = nullptr;
    PictureLabel *device_img_label_ = nullptr;
};
