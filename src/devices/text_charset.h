#pragma once

#include <QString>
#include <optional>

// What a text field of the instrument can hold.
enum class TextCharset {
    PackedAscii,    // tags, descriptors, messages; lower case is taken as upper case
    PrintableAscii, // the long tag (command 22): 0x20 to 0x7E
};

// Why the instrument cannot hold the text, for its first character the
// charset cannot hold: "символ «{c}» прибор сохранить не может (допустимы …)".
// A character that does not print is named by its code (U+0009). Nothing when
// it holds them all.
std::optional<QString> unwritable_text_reason(const QString &text, TextCharset charset);
