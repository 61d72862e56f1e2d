#pragma once

#include "devices/device_records.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

// The replies of the universal and common-practice commands as HART 5, 6 and
// 7 devices send them. Each decoder takes a reply's data bytes (after the two
// status bytes), reads every field the length carries, leaves the fields a
// shorter revision does not send unset and ignores what follows the last field
// it knows. A reply shorter than its command's minimum throws ShortReply.

// "ответ на команду 3: 7 байт данных, нужно не меньше 9"
class ShortReply : public std::runtime_error {
public:
    ShortReply(int command, int received, int minimum);
    int command;
    int received;
    int minimum;
};

// The fields of the texts and dates the commands carry.
namespace reply_field {
constexpr int TAG_BYTES = 6;            // packed ASCII, 8 characters
constexpr int DESCRIPTOR_BYTES = 12;    // packed ASCII, 16 characters
constexpr int MESSAGE_BYTES = 24;       // packed ASCII, 32 characters
constexpr int LONG_TAG_BYTES = 32;      // ASCII
constexpr int YEAR_BASE = 1900;         // a date's year byte counts from it
} // namespace reply_field

// The data bytes each command's reply carries at the least.
namespace reply_minimum {
constexpr int IDENTITY = 12;            // command 0, HART 5
constexpr int LIVE_VALUES = 9;          // command 3: the current and the primary variable
constexpr int POLLING_ADDRESS = 1;      // command 6, HART 5: the address alone
constexpr int LOOP_CONFIGURATION = 2;   // command 7
constexpr int DEVICE_VARIABLES = 9;     // command 9: the extended status and one slot
constexpr int MESSAGE = reply_field::MESSAGE_BYTES;   // commands 12 and 17
// commands 13 and 18: tag, descriptor and date
constexpr int TAG_BLOCK = reply_field::TAG_BYTES + reply_field::DESCRIPTOR_BYTES + 3;
constexpr int RANGE = 11;               // command 15, up to the lower range value
constexpr int FINAL_ASSEMBLY = 3;       // command 16
constexpr int LONG_TAG = reply_field::LONG_TAG_BYTES; // commands 20 and 22
constexpr int ADDITIONAL_STATUS = 6;    // command 48: the device-specific bytes 0–5
} // namespace reply_minimum

// Command 0. Fills every field of DeviceIdentity the reply gives but the
// polling address and the model, which detection knows.
DeviceIdentity decode_identity(const QByteArray &data);
// The long address in a command-0 reply that decode_identity takes: the
// device type bytes and the device ID.
QByteArray identity_long_address(const QByteArray &data);

// Command 3: the current and as many of the four dynamic variables as came
// whole; further slots (HART 7) are ignored.
LiveValues decode_live_values(const QByteArray &data);

// Commands 6 and 7: the polling address and, from HART 6 on, the loop current mode.
struct LoopConfiguration {
    int polling_address = 0;
    std::optional<bool> loop_current_enabled;   // the loop current mode byte is not 0
};
LoopConfiguration decode_polling_address(const QByteArray &data);   // command 6
LoopConfiguration decode_loop_configuration(const QByteArray &data); // command 7

// Command 9: one slot per device variable asked for, then, in HART 7, the
// time the values were taken.
struct DeviceVariable {
    int code = 0;
    int classification = 0;
    int unit = 0;
    double value = 0;
    quint8 status = 0;   // the variable's status byte: its quality (bits 7–6) and limits (bits 5–4)
};
struct DeviceVariables {
    quint8 extended_status = 0;
    std::vector<DeviceVariable> variables;
    std::optional<quint32> time_stamp;   // in 1/32 ms since midnight
};
DeviceVariables decode_device_variables(const QByteArray &data);

// Commands 12 and 17 (`command` names the one answered): the message as
// packed ASCII unpacks it.
QString decode_message(const QByteArray &data, int command = 12);

// Commands 13 and 18 (`command` as above): tag and descriptor as packed
// ASCII unpacks them, and the date bytes.
struct TagBlock {
    QString tag;
    QString descriptor;
    DayMonthYear date;   // the year with 1900 added
};
TagBlock decode_tag_block(const QByteArray &data, int command = 13);

// Command 15. Our electromagnetic meter ends its reply after the lower range
// value; HART devices add the damping and the write protection, HART 6 and 7
// the analog channel flags after a reserved byte.
RangeSettings decode_range(const QByteArray &data);

// Command 16: the final assembly number, 24 bits.
quint32 decode_final_assembly_number(const QByteArray &data);

// Commands 20 and 22 (`command` as above): the long tag, ASCII, bytes of
// 0x80 and above dropped, white space and then NULs trimmed at both ends.
QString decode_long_tag(const QByteArray &data, int command = 20);

// Command 38: HART 7 echoes the configuration change counter it was sent;
// earlier revisions reply without data.
std::optional<int> decode_reset_configuration_changed(const QByteArray &data);
