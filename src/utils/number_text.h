#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// A finite number from text (surrounding blanks allowed, '.' or ',' as the
// decimal point), or nothing when the text is no number, an infinity or
// not-a-number. Every number a user types goes through here, so that "120,5"
// and "120.5" are the same number on every screen; a text with both signs or
// two commas ("1,2.3", "1,000,000") is no number.
std::optional<double> parse_number(const QString &text);

// A finite number from a number or a text value, or nothing.
std::optional<double> number_from(const QVariant &value);

// Both formats below write a value that is not a finite number (not-a-number
// or an infinity, which an instrument may send) as "—", the sign of a missing
// value, so that screens and reports show it alike and no entry offers it
// back to the instrument as a number.

// Fixed-point with exactly `decimals` decimals, '.' as the point:
// 12.5 with two gives "12.50".
QString format_fixed(double value, int decimals);

// General format with 6 significant digits: fixed notation for decimal
// exponents -4 to 5, exponent notation otherwise, trailing zeros dropped:
// 1.2345678 gives "1.23457", 1234567 "1.23457e+06", 0.00001 "1e-05".
QString format_general6(double value);

// A value the instrument holds (a single-precision float) as an entry shows
// it: `preferred` (its usual format) when that reads back as the same float,
// else the shortest general format, 6 to 9 significant digits, that does, so
// that an entry never offers back a value other than the one it shows:
// 12.3456 with two decimals preferred gives "12.3456", 100 gives "100.00".
QString exact_float_text(double value, const QString &preferred);

// A number typed for the instrument: finite and within the range of the single
// precision floats it stores (read as parse_number reads it), or nothing.
std::optional<double> parse_instrument_number(const QString &text);
