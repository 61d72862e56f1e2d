#include "utils/csv_text.h"

QString csv_field(const QString &text)
{
    if (!text.contains(CSV_SEPARATOR) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csv_time(const QDateTime &time)
{
    const int offset_minutes = time.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset_minutes);
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
           + (offset_minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString csv_time(qint64 time_ms)
{
    return csv_time(QDateTime::fromMSecsSinceEpoch(time_ms));
}
