#pragma once

#include "devices/device_records.h"
#include "devices/full_read_records.h"
#include "guis/block_frame.h"
#include "guis/generic_level.h"
#include "guis/identity_fields.h"

#include <optional>

class GenericDevice;
class LogPane;
class QLabel;
class QLineEdit;
class ScreenSink;

// «Информация о приборе» of a HART device of no family the program knows:
// what command 0 said (its codes and revisions, the device ID), and the tag,
// descriptor, date, message and long tag its universal commands read. At
// the user level the fields are read only; at the service level the tag and
// descriptor (command 18, with the date the device holds), the message (17)
// and, from HART 6 on, the long tag (22) are written, each only when the user
// changed it.
class GenericIdentityBlock : public BlockFrame {
    Q_OBJECT
public:
    GenericIdentityBlock(GenericDevice &device, LogPane *log, const std::optional<DeviceIdentity> &detected,
                         GenericLevel level, QWidget *parent = nullptr);

    // Commands 13, 12 and 20, one line for what came and one for each that did not.
    void read_device_info();
    // What the user changed, each write judged from its reply, then the reads again.
    void write_identity();
    // A full read's values; «—» for what it did not give.
    void show_full_read(const GenericFullData::DeviceInfo &info);

    QLineEdit *tag_entry() const { return tag_; }
    QLineEdit *descriptor_entry() const { return descriptor_; }
    QLineEdit *message_entry() const { return message_; }
    QLineEdit *long_tag_entry() const { return long_tag_; }

private:
    // What a write of the tag and descriptor sends, taken from the entries,
    // with what they and the date last read.
    struct PairToWrite {
        QString tag;
        QString descriptor;
        std::optional<QString> held;
        std::optional<DayMonthYear> held_date;
    };

    void show_codes();
    // Nothing, said so, when the entries hold nothing to send.
    std::optional<PairToWrite> tag_and_descriptor_to_write();
    TextField message_field();
    TextField long_tag_field();
    // In a job's work; `block` only changes through `log`, while it lives.
    static void read_identity_in(GenericIdentityBlock *block, GenericDevice &device, const ScreenSink &log);
    static void write_tag_and_descriptor_in(GenericIdentityBlock *block, GenericDevice &device,
                                            const ScreenSink &log, PairToWrite pair);

    GenericDevice &device_;
    LogPane *log_;
    const std::optional<DeviceIdentity> &detected_;
    QLabel *codes_;
    QLineEdit *tag_;
    QLineEdit *descriptor_;
    QLineEdit *date_;
    QLineEdit *message_;
    QLineEdit *long_tag_;
    std::optional<DayMonthYear> held_date_;   // the device's date, as command 13 last gave it
};
