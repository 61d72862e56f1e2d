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
    int universal_rev = 0;       // the HART revision the device speaks (5, 6, 7)
    int device_rev = 0;
    int fw_version = 0;
    int hw_version = 0;
    QString model;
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

// Command 3: loop current and the four dynamic variables with their unit codes.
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
};

// Command 15: range unit and range values; the vortex meter adds its damping.
struct RangeSettings {
    int unit_code = 0;
    double max_flow = 0;
    double min_flow = 0;
    std::optional<double> avg_damping;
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
