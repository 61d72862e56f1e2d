#include "monitor/monitor_csv.h"

#include "utils/unit_utils.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace {

const QByteArray BYTE_ORDER_MARK("\xEF\xBB\xBF");
const QString SEPARATOR = QStringLiteral(";");
const QString LINE_END = QStringLiteral("\r\n");
const QString MILLIAMPERES = QStringLiteral("мА");

// A column of the file: a caption's variable in one unit.
struct FileColumn {
    LiveVariable variable;
    std::optional<int> unit;   // nothing: the loop current, or a variable that never came
    QString header;
};

// A field as it stands in the file: quoted when it holds a separator, a quote or a line end.
QString field(const QString &text)
{
    if (!text.contains(SEPARATOR) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The units each variable came in, in the order they first came.
QList<FileColumn> file_columns(const SampleStore &store, const QList<LiveColumn> &columns)
{
    QList<FileColumn> out;
    for (const LiveColumn &column : columns) {
        if (column.variable == LiveVariable::Current) {
            out << FileColumn{column.variable, std::nullopt, column.caption + QStringLiteral(", ") + MILLIAMPERES};
            continue;
        }
        QList<int> units;
        for (int i = 0; i < store.size(); ++i) {
            const LiveSample sample = store.at(i);
            if (!sample.values)
                continue;
            const int unit = *unit_of(*sample.values, column.variable);
            if (!units.contains(unit))
                units << unit;
        }
        if (units.isEmpty())
            out << FileColumn{column.variable, std::nullopt, column.caption};
        for (const int unit : units)
            out << FileColumn{column.variable, unit, column.caption + QStringLiteral(", ") + get_unit_name(unit)};
    }
    return out;
}

QString cell(const LiveSample &sample, const FileColumn &column)
{
    if (!sample.values || unit_of(*sample.values, column.variable) != column.unit)
        return {};
    const double value = value_of(*sample.values, column.variable);
    return std::isfinite(value) ? csv_number(float(value)) : QString();
}

} // namespace

QList<LiveColumn> electromag_live_columns()
{
    return {{QStringLiteral("Текущий расход"), LiveVariable::Pv},
            {QStringLiteral("Объём прямого потока"), LiveVariable::Tv},
            {QStringLiteral("Объём обратного потока"), LiveVariable::Qv},
            {QStringLiteral("Разница накопленных объёмов"), LiveVariable::Sv},
            {QStringLiteral("Ток"), LiveVariable::Current}};
}

QList<LiveColumn> vortex_live_columns()
{
    return {{QStringLiteral("Текущий расход"), LiveVariable::Pv},
            {QStringLiteral("Накопленный расход"), LiveVariable::Tv},
            {QStringLiteral("Процент от шкалы"), LiveVariable::Sv},
            {QStringLiteral("Ток"), LiveVariable::Current}};
}

QString csv_number(float value)
{
    char text[64];
    // The shortest fixed-point text that reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return QString::fromLatin1(text, int(result.ptr - text)).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString csv_time(qint64 time_ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time_ms);
    const int offset_minutes = local.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset_minutes);
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
           + (offset_minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QByteArray monitor_csv(const SampleStore &store, const QList<LiveColumn> &columns)
{
    const QList<FileColumn> file = file_columns(store, columns);
    QString text;
    QStringList header{QStringLiteral("Время")};
    for (const FileColumn &column : file)
        header << field(column.header);
    text += header.join(SEPARATOR) + LINE_END;
    for (int i = 0; i < store.size(); ++i) {
        const LiveSample sample = store.at(i);
        QStringList row{csv_time(sample.time_ms)};
        for (const FileColumn &column : file)
            row << cell(sample, column);
        text += row.join(SEPARATOR) + LINE_END;
    }
    return BYTE_ORDER_MARK + text.toUtf8();
}
