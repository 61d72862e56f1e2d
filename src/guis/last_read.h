#pragma once

#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QObject;

// What a read last showed in a field, kept with the field itself: a write
// names it in the journal of changes as the value it replaces, and sends
// only what the user changed since. A dash or an empty text means that
// nothing is known.
void remember_read(QObject *field, const QString &shown);
std::optional<QString> last_read(const QObject *field);

// Shows in an entry, from its start, what the instrument holds, and remembers it as read.
void show_read_in_entry(QLineEdit *entry, const QString &text);

// How a field shows a number: with two decimals (12.50), or in the general
// format with 6 significant digits (998.2).
enum class NumberShape { TwoDecimals, General6 };

// A number the instrument holds as a field shows it: in its shape, with more
// digits where that would not read back as the instrument's value.
QString held_number_text(double value, NumberShape shape = NumberShape::TwoDecimals);

// Shows a number the instrument holds (in its shape, with more digits where
// that would not read back as the instrument's value) and remembers the
// value itself with the text; nothing shows "—" and forgets what the entry held.
void show_held_number(QLineEdit *entry, std::optional<double> value, NumberShape shape = NumberShape::TwoDecimals);

// Whether the field still shows what the last read put there: the user has
// not changed it, so a write has nothing of it to send.
bool unchanged_since_read(const QLineEdit *entry);
bool unchanged_since_read(const QComboBox *box);

// Whether the user put something into the field since the last read: it
// shows another text, and not a blank or «—» (nothing to send).
bool changed_by_user(const QLineEdit *entry);
bool changed_by_user(const QComboBox *box);

// The instrument's own value of an entry that still shows it, exact; nothing
// once the user changed the entry, or when no number was read into it.
std::optional<double> unchanged_number(const QLineEdit *entry);
