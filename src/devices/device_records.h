#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What detection learns of an instrument from its command-0 reply.
struct DeviceIdentity {
    int polling_addr = 0;
    quint32 serial_number = 0;   // the device ID: the last three long-address bytes
    QString long_addr_hex;       // "C1 A4 00 12 34"
    int manufacturer_id = 0;
    QString device_id;           // device type code, four upper-case hex digits
    int device_rev = 0;
    int fw_version = 0;
    int hw_version = 0;
    QString model;

    // What the reply says by its revision's layout; a field a shorter reply
    // (an earlier revision) does not carry stays unset.
    int universal_revision = 0;                        // byte 4: 5, 6, 7
    int manufacturer_code = 0;                         // bytes 17–18 when sent (HART 7), else byte 1
    std::optional<int> expanded_device_type;           // HART 6 and 7: bytes 1–2
    int request_preambles = 0;                         // byte 3: preambles a request needs
    std::optional<int> reply_preambles;                // byte 12: preambles of the device's replies
    std::optional<int> max_device_variables;           // byte 13
    std::optional<int> configuration_change_counter;   // bytes 14–15
    std::optional<quint8> extended_status;             // byte 16
    std::optional<int> distributor_code;               // bytes 19–20
    std::optional<int> device_profile;                 // byte 21
};

// One transaction's reply. `data` holds exactly the reply's data bytes, after
// the response code and the device status.
struct Response {
    QByteArray data;
    std::optional<quint8> response_code;
    std::optional<quint8> device_status;
    QByteArray raw_request;
    QByteArray raw_response;
};

// Command 3: loop current and the dynamic variables with their unit codes.
// A device may stop after its last variable: the primary one always comes,
// and `variables` says how many came (PV, SV, TV, QV in this order); the
// fields of those that did not come are 0 and say nothing (live_readings
// leaves them unset).
struct LiveValues {
    double current = 0;
    int pv_unit = 0;
    double pv = 0;
    int sv_unit = 0;
    double sv = 0;
    int tv_unit = 0;
    double tv = 0;
    int qv_unit = 0;
    double qv = 0;
    int variables = 4;
};

// Command 15: range unit and range values; the vortex meter adds its damping.
// The fields a reply does not carry stay unset.
struct RangeSettings {
    int unit_code = 0;
    double max_flow = 0;                         // upper range value
    double min_flow = 0;                         // lower range value
    std::optional<double> avg_damping;
    int alarm_selection = 0;
    int transfer_function = 0;
    std::optional<int> write_protection;
    std::optional<int> analog_channel_flags;     // HART 6 and 7
};

// Command 2's reply: the loop current in milliamperes and the percent of range.
struct CurrentAndPercent {
    double current_ma = 0;
    double percent = 0;
};

struct DayMonthYear {
    int day = 0;
    int month = 0;
    int year = 0;
};

// "dd.mm.yyyy".
inline QString date_text(const DayMonthYear &date)
{
    return QStringLiteral("%1.%2.%3")
        .arg(date.day, 2, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.year, 4, 10, QLatin1Char('0'));
}

// Command 13 as the electromagnetic meter reads it.
struct TagRecord {
    QString tag;
    QString descriptor;
    std::optional<DayMonthYear> date;   // the user-level driver only, when the reply holds it
};

// Command 13 as the vortex meter reads it.
struct TagDescriptorDate {
    QString tag;
    QString descriptor;
    int day = 0;
    int month = 0;
    int year = 0;
    QString date;                        // "dd.mm.yyyy", or "—" for an impossible day or month
};

// A date to write with command 18 whose parts may be missing.
struct PartialDate {
    std::optional<int> day;
    std::optional<int> month;
    std::optional<int> year;
};

// A byte-slot write: the byte sent and the instrument's reply (nothing when
// none came), from which the caller judges whether the write was done.
struct ByteSlotWrite {
    int code = 0;
    std::optional<Response> response;
};

// A byte slot decoded with its code table.
struct ByteSlotRecord {
    int slot = 0;
    int value = 0;
    QString text;
};
