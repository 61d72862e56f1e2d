#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The field device status byte every reply carries, and what command 48
// (read additional device status) adds to it.

namespace device_status {
constexpr quint8 MALFUNCTION = 0x80;
constexpr quint8 CONFIGURATION_CHANGED = 0x40;
constexpr quint8 COLD_START = 0x20;
constexpr quint8 MORE_STATUS = 0x10;
constexpr quint8 CURRENT_FIXED = 0x08;
} // namespace device_status

// Whether the meter reports a fault: the device malfunction bit.
bool status_reports_fault(quint8 status);

// The status line: "✅ Неисправностей нет" for a clear byte; else the set bits
// in words, "❌ " ahead when the meter reports a fault, "⚠️ " otherwise:
// "⚠️ Состояние прибора: конфигурация изменена, холодный старт".
QString device_status_line(quint8 status);

// The reply to command 48, as far as the meter sent it.
struct AdditionalStatus {
    QByteArray device_specific;                       // bytes 0–5, then 14 on
    std::optional<quint8> extended_status;            // byte 6
    std::optional<quint8> operating_mode;             // byte 7
    std::array<std::optional<quint8>, 4> standardized; // bytes 8, 9, 10 and 12
    std::optional<quint8> analog_saturated;           // byte 11, a bit per analog channel
    std::optional<quint8> analog_fixed;               // byte 13, a bit per analog channel
};

AdditionalStatus decode_additional_status(const QByteArray &data);

// One line per byte that says something: the standard bytes with their set
// bits in words, the device-specific ones in hexadecimal. A byte that is zero
// says nothing; nothing at all gives "ℹ️ Дополнительное состояние: замечаний нет".
QStringList additional_status_lines(const AdditionalStatus &status);

// Said when the meter reports more status and command 48 brought no answer.
QString additional_status_unread_line();
