#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// A finite number from text (surrounding blanks allowed, '.' as the decimal
// point), or nothing when the text is no number, an infinity or not-a-number.
std::optional<double> parse_number(const QString &text);

// A finite number from a number or a text value, or nothing.
std::optional<double> number_from(const QVariant &value);

// A number in the general format with 6 significant digits: fixed notation for
// decimal exponents from -4 to 5, exponent notation otherwise (at least two
// exponent digits), trailing zeros dropped: 1.23457, 0.5, 100, 1.23457e+06, 1e-05.
QString general_number_text(double value);
