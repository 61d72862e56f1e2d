#pragma once

#include <QByteArray>

// Floats on the wire are IEEE 754 single precision, big-endian.

// Four bytes of a value. A finite value beyond single precision's range (or a
// non-finite one) cannot be represented and throws std::range_error.
QByteArray encode_float_be(double value);

// The float at bytes[offset .. offset+3]; the caller checks the length.
double decode_float_be(const QByteArray &bytes, int offset);
