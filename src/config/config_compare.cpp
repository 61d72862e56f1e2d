#include "config/config_compare.h"

#include "utils/dash.h"

#include <algorithm>

namespace {

std::optional<ConfigValue> value_of(const MeterConfig &config, const QString &key)
{
    const auto it = config.values.find(key);
    if (it == config.values.end())
        return std::nullopt;
    return it->second;
}

QString text_of(const ConfigSetting *setting, const std::optional<ConfigValue> &value)
{
    return value ? config_value_text(*setting, *value) : dash();
}

} // namespace

QString ConfigRow::file_text() const
{
    return text_of(setting, file);
}

QString ConfigRow::meter_text() const
{
    return text_of(setting, meter);
}

int ConfigComparison::count(ConfigRow::State state) const
{
    return int(std::count_if(rows.begin(), rows.end(), [state](const ConfigRow &r) { return r.state == state; }));
}

QList<ConfigRow> ConfigComparison::rows_in(ConfigRow::State state) const
{
    QList<ConfigRow> out;
    for (const ConfigRow &row : rows)
        if (row.state == state)
            out << row;
    return out;
}

ConfigComparison compare_configs(const MeterConfig &file, const MeterConfig &meter)
{
    ConfigComparison comparison;
    for (const ConfigSetting &setting : config_settings(file.meter.family)) {
        ConfigRow row{&setting, value_of(file, setting.key), value_of(meter, setting.key), ConfigRow::NotInFile};
        if (row.file && row.meter)
            row.state = same_value(*row.file, *row.meter) ? ConfigRow::Same : ConfigRow::Differs;
        else if (row.file)
            row.state = ConfigRow::NotRead;
        comparison.rows << row;
    }
    return comparison;
}

QStringList comparison_lines(const ConfigComparison &comparison)
{
    // What could not be compared is said first: nothing then reads as a full match.
    QStringList lines;
    const QList<ConfigRow> unread = comparison.rows_in(ConfigRow::NotRead);
    if (!unread.isEmpty()) {
        QStringList labels;
        for (const ConfigRow &row : unread)
            labels << row.setting->label;
        lines << QStringLiteral("⚠️ Прибор не дал значений, сравнить не с чем: %1").arg(labels.join(QStringLiteral(", ")));
    }
    const int differences = comparison.differences();
    if (differences == 0) {
        lines << (unread.isEmpty() ? QStringLiteral("✅ Конфигурация совпадает с файлом")
                                   : QStringLiteral("ℹ️ Остальные значения совпадают с файлом"));
    } else {
        lines << QStringLiteral("⚠️ Отличий от файла: %1").arg(differences);
        for (const ConfigRow &row : comparison.rows_in(ConfigRow::Differs))
            lines << QStringLiteral("   • %1: в файле %2, в приборе %3")
                         .arg(row.setting->label, row.file_text(), row.meter_text());
    }
    return lines;
}

std::optional<QString> family_refusal(const MeterConfig &file, DriverClass meter)
{
    if (file.meter.family == meter)
        return std::nullopt;
    return QStringLiteral("файл снят с прибора «%1» (%2), а подключён %3")
        .arg(file.meter.model, family_title(file.meter.family), family_title(meter));
}
