#include "reports/live_reading_rows.h"

#include "utils/number_text.h"
#include "utils/unit_utils.h"

LiveReadingRows live_reading_rows(const LiveReadings &values, const QList<LiveReading> &readings, int decimals)
{
    LiveReadingRows shown;
    for (const LiveReading &r : readings) {
        const std::optional<double> &value = values.*r.value;
        if (!value)
            continue;
        const std::optional<int> unit = r.unit ? values.*r.unit : std::nullopt;
        if (r.unit && !unit) {
            shown.complete = false;
            break;
        }
        const QString unit_label = unit ? get_unit_name(*unit) : QString::fromUtf8(r.fixed_unit);
        shown.rows << LiveReadingRow{QString::fromUtf8(r.caption),
                                     format_fixed(*value, decimals) + QLatin1Char(' ') + unit_label};
    }
    return shown;
}

LiveReadingRows electromag_live_reading_rows(const LiveReadings &values)
{
    static const QList<LiveReading> READINGS{
        {"Текущий расход", &LiveReadings::pv, &LiveReadings::pv_unit},
        {"Объём прямого потока", &LiveReadings::tv, &LiveReadings::tv_unit},
        {"Объём обратного потока", &LiveReadings::qv, &LiveReadings::qv_unit},
        {"Разница накопленных объёмов", &LiveReadings::sv, &LiveReadings::sv_unit},
        {"Ток", &LiveReadings::current, nullptr},
    };
    return live_reading_rows(values, READINGS, 2);
}

LiveReadingRows vortex_live_reading_rows(const LiveReadings &values)
{
    static const QList<LiveReading> READINGS{
        {"Текущий расход", &LiveReadings::pv, &LiveReadings::pv_unit},
        {"Накопленный расход", &LiveReadings::tv, &LiveReadings::tv_unit},
        {"Процент от шкалы", &LiveReadings::sv, &LiveReadings::sv_unit},
        {"Ток", &LiveReadings::current, nullptr},
    };
    return live_reading_rows(values, READINGS, 3);
}

LiveReadingRows generic_live_reading_rows(const LiveReadings &values)
{
    static const QList<LiveReading> READINGS{
        {"PV", &LiveReadings::pv, &LiveReadings::pv_unit},
        {"SV", &LiveReadings::sv, &LiveReadings::sv_unit},
        {"TV", &LiveReadings::tv, &LiveReadings::tv_unit},
        {"QV", &LiveReadings::qv, &LiveReadings::qv_unit},
        {"Ток петли", &LiveReadings::current, nullptr},
        {"Процент диапазона", &LiveReadings::percent_of_range, nullptr, "%"},
    };
    return live_reading_rows(values, READINGS, 3);
}
