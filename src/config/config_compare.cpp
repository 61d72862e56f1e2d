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

QList<ConfigRow> ConfigComparison::meter_only() const
{
    QList<ConfigRow> out;
    for (const ConfigRow &row : rows)
        if (row.state == ConfigRow::NotInFile && row.meter)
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

namespace {

QString labels_of(const QList<ConfigRow> &rows)
{
    QStringList labels;
    for (const ConfigRow &row : rows)
        labels << row.setting->label;
    return labels.join(QStringLiteral(", "));
}

// "⚠️ В файле F нет значений, сравнить не с чем: …" when `rows` are some.
void tell_missing(QStringList &lines, const QList<ConfigRow> &rows, const QString &file)
{
    if (!rows.isEmpty())
        lines << QStringLiteral("⚠️ В файле %1 нет значений, сравнить не с чем: %2").arg(file, labels_of(rows));
}

} // namespace

QStringList comparison_lines(const ConfigComparison &comparison, const std::optional<ComparedFiles> &files)
{
    // What could not be compared is said first: nothing then reads as a full match.
    QStringList lines;
    const QList<ConfigRow> unread = comparison.rows_in(ConfigRow::NotRead);
    bool missing = !unread.isEmpty();
    if (files) {
        const QList<ConfigRow> only_second = comparison.meter_only();
        missing = missing || !only_second.isEmpty();
        tell_missing(lines, only_second, files->first);
        tell_missing(lines, unread, files->second);
    } else if (!unread.isEmpty()) {
        lines << QStringLiteral("⚠️ Прибор не дал значений, сравнить не с чем: %1").arg(labels_of(unread));
    }
    const int differences = comparison.differences();
    if (differences == 0 && files) {
        lines << (missing ? QStringLiteral("ℹ️ Остальные значения файлов совпадают")
                          : QStringLiteral("✅ Файлы %1 и %2 совпадают").arg(files->first, files->second));
    } else if (differences == 0) {
        lines << (missing ? QStringLiteral("ℹ️ Остальные значения совпадают с файлом")
                          : QStringLiteral("✅ Конфигурация совпадает с файлом"));
    } else {
        lines << (files ? QStringLiteral("⚠️ Отличий между файлами: %1") : QStringLiteral("⚠️ Отличий от файла: %1"))
                              .arg(differences);
        for (const ConfigRow &row : comparison.rows_in(ConfigRow::Differs))
            lines << (files ? QStringLiteral("   • %1: в файле %2 %3, в файле %4 %5")
                                  .arg(row.setting->label, files->first, row.file_text(), files->second,
                                       row.meter_text())
                            : QStringLiteral("   • %1: в файле %2, в приборе %3")
                                  .arg(row.setting->label, row.file_text(), row.meter_text()));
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

std::optional<QString> family_refusal(const MeterConfig &first, const MeterConfig &second, const ComparedFiles &files)
{
    if (first.meter.family == second.meter.family)
        return std::nullopt;
    return QStringLiteral("файл %1 снят с прибора «%2» (%3), а файл %4 — с «%5» (%6)")
        .arg(files.first, first.meter.model, family_title(first.meter.family), files.second, second.meter.model,
             family_title(second.meter.family));
}
