#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// HART packed ASCII: six bits per character, four characters in three bytes,
// character set 0x20..0x5F. The instrument keeps texts in upper case.

// The text upper-cased, filled with spaces or cut to fit byte_count bytes.
// A character outside the set is stored as '?'.
QByteArray pack_ascii(const QString &text, int byte_count);

// All characters the bytes hold (byte_count * 8 / 6 of them), padding included.
QString unpack_ascii(const QByteArray &bytes);

} // namespace sim
