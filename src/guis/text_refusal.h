#pragma once

#include <QString>
#include <optional>

// Texts the instrument cannot hold are refused, not mangled: these give the
// refusal line naming the first character it cannot hold, or nothing when it
// holds them all. `subject` says what was not written ("Тег не записан").

// Tags, descriptors and messages: packed ASCII, lower case taken as upper case.
std::optional<QString> unpackable_text_line(const QString &subject, const QString &text);

// The long tag: printable ASCII.
std::optional<QString> non_ascii_text_line(const QString &subject, const QString &text);
