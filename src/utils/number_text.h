#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// A finite number from text (surrounding blanks allowed, '.' as the decimal
// point), or nothing when the text is no number, an infinity or not-a-number.
std::optional<double> parse_number(const QString &text);

// A finite number from a number or a text value, or nothing.
std::optional<double> number_from(const QVariant &value);
