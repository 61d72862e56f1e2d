#pragma once

#include <QString>

class LogPane;

// What a text field of the instrument can hold.
enum class TextCharset {
    PackedAscii,    // tags, descriptors, messages; lower case is taken as upper case
    PrintableAscii, // the long tag (command 22): 0x20 to 0x7E
};

// Texts the instrument cannot hold are refused, not mangled: for the first
// character the charset cannot hold, writes
// "{not_written_line}: символ «{c}» прибор сохранить не может (допустимы …)"
// and returns true; returns false, writing nothing, when it holds them all.
// A character that does not print is named by its code (U+0009).
bool refuse_unwritable_text(LogPane *log, const QString &not_written_line, const QString &text,
                            TextCharset charset);
