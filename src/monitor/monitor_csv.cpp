#include "monitor/monitor_csv.h"

#include "devices/response_codes.h"
#include "utils/csv_text.h"
#include "utils/unit_utils.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace {

const QString MILLIAMPERES = QStringLiteral("мА");
const QString STATUS_HEADER = QStringLiteral("Состояние прибора");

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

QList<LiveColumn> generic_live_columns()
{
    return {{QStringLiteral("PV"), LiveVariable::Pv},
            {QStringLiteral("SV"), LiveVariable::Sv},
            {QStringLiteral("TV"), LiveVariable::Tv},
            {QStringLiteral("QV"), LiveVariable::Qv},
            {QStringLiteral("Ток петли"), LiveVariable::Current}};
}

QString csv_number(float value)
{
    char text[64];
    // The shortest fixed-point text that reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return QString::fromLatin1(text, int(result.ptr - text)).replace(QLatin1Char('.'), QLatin1Char(','));
}


MonitorCsvLayout::MonitorCsvLayout(QList<LiveColumn> columns, std::optional<LiveValues> usual_units)
    : columns_(std::move(columns)), usual_units_(usual_units), units_(columns_.size())
{
    file_ = file_columns();
}

bool MonitorCsvLayout::add(const LiveSample &sample)
{
    if (!sample.values)
        return false;
    bool added = false;
    for (int i = 0; i < columns_.size(); ++i) {
        const std::optional<int> unit = unit_of(*sample.values, columns_[i].variable);
        if (unit && !units_[i].contains(*unit)) {
            units_[i] << *unit;
            added = true;
        }
    }
    if (added)
        file_ = file_columns();
    return added;
}

QList<MonitorCsvLayout::FileColumn> MonitorCsvLayout::file_columns() const
{
    QList<FileColumn> out;
    for (int i = 0; i < columns_.size(); ++i) {
        const LiveColumn &column = columns_[i];
        if (column.variable == LiveVariable::Current) {
            out << FileColumn{column.variable, std::nullopt, column.caption + QStringLiteral(", ") + MILLIAMPERES};
            continue;
        }
        QList<int> units = units_[i];
        if (units.isEmpty() && usual_units_)
            units << *unit_of(*usual_units_, column.variable);
        if (units.isEmpty())
            out << FileColumn{column.variable, std::nullopt, column.caption};
        for (const int unit : units)
            out << FileColumn{column.variable, unit, column.caption + QStringLiteral(", ") + get_unit_name(unit)};
    }
    return out;
}

QByteArray MonitorCsvLayout::header() const
{
    QStringList header{QStringLiteral("Время")};
    for (const FileColumn &column : file_)
        header << csv_field(column.header);
    header << STATUS_HEADER;
    return CSV_BYTE_ORDER_MARK + (header.join(CSV_SEPARATOR) + CSV_LINE_END).toUtf8();
}

QByteArray MonitorCsvLayout::row(const LiveSample &sample) const
{
    QStringList row{csv_time(sample.time_ms)};
    for (const FileColumn &column : file_) {
        const bool in_column = sample.values && unit_of(*sample.values, column.variable) == column.unit;
        const std::optional<double> value = in_column ? value_of(*sample.values, column.variable) : std::nullopt;
        row << (value && std::isfinite(*value) ? csv_number(float(*value)) : QString());
    }
    row << (sample.device_status ? hex_byte(*sample.device_status) : QString());
    return (row.join(CSV_SEPARATOR) + CSV_LINE_END).toUtf8();
}

QByteArray monitor_csv(const SampleStore &store, const QList<LiveColumn> &columns,
                       std::optional<LiveValues> usual_units)
{
    MonitorCsvLayout layout(columns, usual_units);
    for (int i = 0; i < store.size(); ++i)
        layout.add(store.at(i));
    QByteArray bytes = layout.header();
    for (int i = 0; i < store.size(); ++i)
        bytes += layout.row(store.at(i));
    return bytes;
}
