#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// HART packed ASCII: six bits per character, four characters in three bytes,
// character set 0x20..0x5F (upper case only). Tags take 6 bytes (8 characters),
// descriptors 12 (16), messages 24 (32).

// The text held by a byte string of any length: floor(8n/6) characters, the
// first in the top bits. Trailing spaces are removed, leading ones stay.
QString hart_unpack_packed_ascii(const QByteArray &data);

// Exactly byte_length bytes (none for a length below 1). The text is
// upper-cased, padded with spaces or cut to floor(8*byte_length/6) characters;
// a character outside the set is reduced to its low six bits and comes back as
// another character.
QByteArray hart_pack_packed_ascii(const QString &text, int byte_length);

// The first character of the text, as written, that packed ASCII cannot hold
// even upper-cased (a Cyrillic letter, a dash), or nothing when it holds all.
std::optional<QString> first_unpackable_character(const QString &text);
