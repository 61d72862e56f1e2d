#pragma once

#include "devices/device_records.h"
#include "devices/full_read_records.h"
#include "guis/block_frame.h"

#include <optional>

class GenericDevice;
class LogPane;
class QLabel;
class QLineEdit;

// «Информация о приборе» of a HART device of no family the program knows:
// what command 0 said (its codes and revisions, the device ID), and the tag,
// descriptor, date, message and long tag its universal commands read. The
// fields are read only: the program writes such a device's identity by a
// configuration file.
class GenericIdentityBlock : public BlockFrame {
    Q_OBJECT
public:
    GenericIdentityBlock(GenericDevice &device, LogPane *log, const std::optional<DeviceIdentity> &detected,
                         QWidget *parent = nullptr);

    // Commands 13, 12 and 20, one line for what came and one for each that did not.
    void read_device_info();
    // A full read's values; «—» for what it did not give.
    void show_full_read(const GenericFullData::DeviceInfo &info);

    QLineEdit *tag_entry() const { return tag_; }
    QLineEdit *message_entry() const { return message_; }

private:
    void show_codes();

    GenericDevice &device_;
    LogPane *log_;
    const std::optional<DeviceIdentity> &detected_;
    QLabel *codes_;
    QLineEdit *tag_;
    QLineEdit *descriptor_;
    QLineEdit *date_;
    QLineEdit *message_;
    QLineEdit *long_tag_;
};
