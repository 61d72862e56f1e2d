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
constexpr quint8 CURRENT_SATURATED = 0x04;
constexpr quint8 NON_PRIMARY_OUT_OF_LIMITS = 0x02;
constexpr quint8 PRIMARY_OUT_OF_LIMITS = 0x01;
// The bits under which a reading or a block's result cannot be taken as it
// stands. The others are notes: the configuration changed, a cold start, more
// status available, the loop current fixed (by a loop test or a trim).
constexpr quint8 FAULTS = MALFUNCTION | CURRENT_SATURATED | NON_PRIMARY_OUT_OF_LIMITS | PRIMARY_OUT_OF_LIMITS;
} // namespace device_status

// The fault bits among `status`'s.
quint8 status_fault_bits(quint8 status);
// Whether the meter reports a fault: any fault bit.
bool status_reports_fault(quint8 status);

// The fault bits set in words, "неисправность прибора, основная переменная вне
// пределов"; empty for a status without one.
QString fault_words(quint8 status);

// The status line: "✅ Неисправностей нет" for a clear byte; else the set bits
// in words, "❌ " ahead for a device malfunction, "⚠️ " otherwise, and after a
// fault bit what to check: "⚠️ Состояние прибора: конфигурация изменена,
// холодный старт"; "❌ Состояние прибора: неисправность прибора — проверьте
// электронику и подключение датчика".
QString device_status_line(quint8 status);

// A full read's report (`report`, its text) as it is saved: when a reply of
// the read had a fault bit (`faults`, the fault bits of its replies together),
// with the line "Состояние прибора во время чтения: {fault bits in words} —
// значения отчёта могут быть недостоверны" ahead of it.
QString report_with_faults(const QString &report, quint8 faults);

// The reply to command 48, as far as the meter sent it (at most 25 bytes).
struct AdditionalStatus {
    QByteArray device_specific;                       // bytes 0–5, then 14 to 24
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
