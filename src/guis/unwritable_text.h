#pragma once

#include <QString>
#include <optional>

class LogPane;

// The first character of the text, as written, outside printable ASCII
// (0x20 to 0x7E), which the long tag (command 22) carries; nothing when the
// text holds none.
std::optional<QString> first_non_ascii_character(const QString &text);

// Refuses a text with a character the instrument cannot hold: writes
// "{not_written_line}: символ «{c}» прибор сохранить не может (…)" and
// returns true; returns false, writing nothing, when there is no such
// character. A character that does not print is named by its code.
bool refuse_unwritable_text(LogPane *log, const QString &not_written_line, const std::optional<QString> &character);
