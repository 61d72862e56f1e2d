#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Reading a full read's records for a report: a key may be absent, present
// without a value (an invalid QVariant) or present with one.
namespace report {

// The value of a key that is present with a value, or nothing.
std::optional<QVariant> value_of(const QVariantMap &record, const QString &key);

// A number value (not-a-number and infinities included, as the instrument sent
// them), or nothing for an absent key, a missing value or a text.
std::optional<double> number_of(const QVariantMap &record, const QString &key);

// A whole-number code (a unit, a mode, a switch), or nothing when the key
// holds no whole number.
std::optional<int> code_of(const QVariantMap &record, const QString &key);

// The number with a fixed count of decimals, '.' as the point.
QString fixed(double value, int decimals);

// The label of the unit code under `key`, or "—" when there is none.
QString unit_of(const QVariantMap &record, const QString &key);

// A two-way switch: code 1 is `one`, any other value `other`; "—" when the
// key has no value.
QString switch_text(const QVariantMap &record, const QString &key, const QString &one, const QString &other);

// The closing section of both reports: an empty line, "[Ошибки чтения]" and
// the errors unchanged; no lines when there are none.
QStringList errors_section(const QStringList &errors);

// The lines, each followed by a line feed.
QString joined_lines(const QStringList &lines);

} // namespace report
