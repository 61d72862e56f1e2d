#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The CSV the program writes (the continuous reading, the journal of
// changes) for a spreadsheet in the Russian locale: UTF-8 with a byte-order
// mark, ';' between fields, CR LF line ends.

inline const QByteArray CSV_BYTE_ORDER_MARK("\xEF\xBB\xBF");
inline const QString CSV_SEPARATOR = QStringLiteral(";");
inline const QString CSV_LINE_END = QStringLiteral("\r\n");

// A field as it stands in the file: quoted when it holds a separator, a quote or a line end.
QString csv_field(const QString &text);

// An offset from UTC in seconds as ISO 8601 writes it: "+03:00", "-05:30".
QString utc_offset_text(int offset_seconds);

// The time in ISO 8601 with milliseconds and its offset from UTC:
// "2025-03-14T10:15:30.250+03:00".
QString csv_time(const QDateTime &time);
// The same of a moment on this computer's clock (milliseconds since the epoch, UTC).
QString csv_time(qint64 time_ms);
