#include "utils/csv_text.h"

#include <cstdlib>

QString csv_field(const QString &text)
{
    if (!text.contains(CSV_SEPARATOR) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString utc_offset_text(int offset_seconds)
{
    const int minutes = std::abs(offset_seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offset_seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString csv_time(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + utc_offset_text(time.offsetFromUtc());
}

QString csv_time(qint64 time_ms)
{
    return csv_time(QDateTime::fromMSecsSinceEpoch(time_ms));
}
