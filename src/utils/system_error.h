#pragma once

#include <QString>
#include <optional>

// The errors the system reports, in Russian. Qt hands on a failed file or
// serial port call in the system's own words (English on a Linux machine);
// these give the user Russian ones.

// The error with this code (an errno value) in Russian; a code not in the
// table is named by its number: «системная ошибка 123».
QString system_error_text(int code);

// An error text as Qt reports it: the system's words for an error code become
// that code's Russian text; any other text (Qt's own, already translated)
// comes back as it is.
QString russian_error_text(const QString &reported);

// The error code whose system text `reported` is, if it is one. One
// implementation per system: system_error_posix.cpp and
// system_error_windows.cpp, chosen by Q_OS_WIN.
std::optional<int> reported_error_code(const QString &reported);
