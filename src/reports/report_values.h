#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Values of a full read's record as report texts: "—" for a value missing.
namespace report {

// The label of a unit code, or "—" without one.
QString unit_text(std::optional<int> code);

// A two-way switch: code 1 is `one`, any other code `other`; "—" without one.
QString switch_text(std::optional<int> code, const QString &one, const QString &other);

// The text, "—" when there is none (an empty text stays empty).
QString text_or_dash(const std::optional<QString> &text);

// Fixed-point with `decimals` decimals, or "—" without a value.
QString fixed_or_dash(std::optional<double> value, int decimals);

// The closing section of both reports: an empty line, "[Ошибки чтения]" and
// the errors unchanged; no lines when there are none.
QStringList errors_section(const QStringList &errors);

// The lines, each followed by a line feed.
QString joined_lines(const QStringList &lines);

} // namespace report
