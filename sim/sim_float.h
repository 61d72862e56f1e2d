#pragma once

#include <QByteArray>

namespace sim {

// Floats on the wire: IEEE 754 single precision, big-endian.
void append_float(QByteArray &out, float value);

// The float at bytes[offset .. offset+3]; the caller checks the length.
float float_at(const QByteArray &bytes, int offset);

} // namespace sim
