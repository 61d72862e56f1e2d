#pragma once

#include "devices/device_records.h"
#include "devices/full_read_records.h"
#include "guis/identity_fields.h"
#include "reports/electromag_report.h"

#include <QGroupBox>
#include <optional>

class ElectromagExpDevice;
class LogPane;
class PictureLabel;
class QLabel;
class QLineEdit;
class ScreenSink;

// "Информация о приборе" of the electromagnetic service screen: a captioned
// box in which the tag with the descriptor, the long tag, the message and the
// sensor coefficient each have their own read and write, beside the picture.
class ElectromagExpIdentityBlock : public QGroupBox {
    Q_OBJECT
public:
    // `detected` is the screen's detection record, read at each read.
    ElectromagExpIdentityBlock(ElectromagExpDevice &device, LogPane *log,
                               const std::optional<DeviceIdentity> &detected, QWidget *parent = nullptr);

    // Model, picture and the four field reads.
    void read_device_info();
    // Each read and write is one job of the block's driver.
    void read_tag_serial();
    void write_tag_serial();
    void read_long_tag();
    void write_long_tag();
    void read_message();
    void write_message();
    void read_sensor_coeff();
    void write_sensor_coeff();
    void _load_device_image(const QString &device_id);

    // The texts as shown.
    ElectromagIdentityTexts identity_texts() const;
    // Puts a full read's non-empty texts and its coefficient into the entries.
    void show_full_read(const ElectromagFullData::DeviceInfo &device_info);

    QLabel *model_label() const { return model_; }
    QLineEdit *tag_entry() const { return tag_; }
    QLineEdit *descriptor_entry() const { return descriptor_; }
    QLineEdit *long_tag_entry() const { return long_tag_; }
    QLineEdit *message_entry() const { return message_; }
    QLineEdit *sensor_coeff_entry() const { return sensor_coeff_; }
    PictureLabel *picture() const { return picture_; }

private:
    // The long tag and the message as text fields of this block.
    TextField long_tag_field();
    TextField message_field();
    // Reads in a job's work, saying whether the instrument gave the value;
    // `block` (`entry`) only changes through `log`, while it lives.
    static bool read_tag_serial_in(ElectromagExpIdentityBlock *block, ElectromagExpDevice &device,
                                   const ScreenSink &log);
    static bool read_sensor_coeff_in(QLineEdit *entry, ElectromagExpDevice &device, const ScreenSink &log);

    ElectromagExpDevice &device_;
    LogPane *log_;
    const std::optional<DeviceIdentity> &detected_;
    QLabel *model_;
    QLineEdit *tag_;
    QLineEdit *descriptor_;
    QLineEdit *long_tag_;
    QLineEdit *message_;
    QLineEdit *sensor_coeff_;
    PictureLabel *picture_;
    std::optional<DayMonthYear> held_date_;   // the meter's date, as command 13 last gave it
};
