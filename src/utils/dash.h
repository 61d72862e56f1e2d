#pragma once

#include <QString>

// "—", the sign of a missing value on the screens and in the reports: a value
// never read, not given by the instrument, or no finite number.
QString dash();

// The text, or "—" when it is empty.
QString or_dash(const QString &text);

// Whether a field's text stands for no value: empty, blanks only, or "—".
bool blank_or_dash(const QString &text);
