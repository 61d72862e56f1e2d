#pragma once

#include "devices/device_records.h"
#include "devices/full_read_records.h"
#include "guis/block_frame.h"
#include "guis/identity_fields.h"

#include <optional>

class LogPane;
class PictureLabel;
class QLabel;
class QLineEdit;
class ScreenSink;
class VortexExpDevice;

// "Информация о приборе" of the vortex service screen: the tag with the
// descriptor (the factory number), the long tag and the message each read and
// written on their own, beside the picture. A write is read back silently.
class VortexExpIdentityBlock : public BlockFrame {
    Q_OBJECT
public:
    // `detected` is the screen's detection record, read at each read.
    VortexExpIdentityBlock(VortexExpDevice &device, LogPane *log, const std::optional<DeviceIdentity> &detected,
                           QWidget *parent = nullptr);

    // The three field reads and the picture; the model line stays.
    void read_device_info();
    // A silent read logs only its errors: it follows a write, whose line is
    // there. Each read and write is one job of the block's driver.
    void read_tag_serial(bool silent = false);
    void write_tag_serial();
    void read_long_tag(bool silent = false);
    void write_long_tag();
    void read_message(bool silent = false);
    void write_message();
    void _load_device_image(const std::optional<QString> &device_id);

    // Shows what a full read gave: the descriptor (else the serial number),
    // the non-empty texts and the model; its date is kept for the tag write.
    void show_full_read(const VortexFullData::DeviceInfo &info);

    // The date of the last command 13 reply or full read, sent back with the tag.
    std::optional<PartialDate> _last_date_tuple;

    QLabel *info_model_var() const { return info_model_var_; }
    QLineEdit *info_tag_var() const { return info_tag_var_; }
    QLineEdit *info_sn_var() const { return info_sn_var_; }
    QLineEdit *info_name_var() const { return info_name_var_; }
    QLineEdit *info_msg_var() const { return info_msg_var_; }
    PictureLabel *device_img_label() const { return device_img_label_; }

private:
    // The long tag and the message as text fields of this block.
    TextField long_tag_field();
    TextField message_field();
    // The tag and descriptor read in a job's work, saying whether the
    // instrument gave them; `block` only changes through `log`, while it lives.
    static bool read_tag_serial_in(VortexExpIdentityBlock *block, VortexExpDevice &device, const ScreenSink &log,
                                   bool silent);

    VortexExpDevice &device_;
    LogPane *log_;
    const std::optional<DeviceIdentity> &detected_;
    QLabel *info_model_var_ = nullptr;
    QLineEdit *info_tag_var_ = nullptr;
    QLineEdit *info_sn_var_ = nullptr;
    QLineEdit *info_name_var_ = nullptr;
    QLineEdit *info_msg_var_ = nullptr;
    PictureLabel *device_img_label_ = nullptr;
};
