#pragma once

#include <QString>
#include <optional>

class QLineEdit;
class QObject;

// The text a read last showed in a field, kept with the field itself: a
// write names it in the journal of changes as the value it replaces. A dash
// or an empty text means that nothing is known.
void remember_read(QObject *field, const QString &shown);
std::optional<QString> last_read(const QObject *field);

// Shows in an entry, from its start, what the instrument holds, and remembers it as read.
void show_read_in_entry(QLineEdit *entry, const QString &text);
