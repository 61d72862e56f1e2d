#pragma once

#include <QString>
#include <optional>

class QLineEdit;

// Shows a text in an entry from its start, where a text longer than the entry
// is read.
void show_in_entry(QLineEdit *entry, const QString &text);

// The number an entry shows (parse_instrument_number); nothing for an entry showing no
// value (empty, blanks or "—"). Any other text that is no number the
// instrument can hold throws std::invalid_argument "«{text}» — не число".
std::optional<double> entry_number(const QLineEdit *entry);
