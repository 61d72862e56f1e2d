#include "config/config_operations.h"

#include "config/config_file.h"
#include "hart/port_session.h"
#include "reports/report_file.h"

#include <QCoreApplication>

namespace {

// Reads the meter; nothing when it gave no value at all.
std::optional<ConfigRead> read_or_say(ConfigMeter &meter, const LineSink &say)
{
    ConfigRead read = read_meter_config(meter);
    if (read.config.values.empty()) {
        say(QStringLiteral("❌ Не удалось прочитать конфигурацию прибора"));
        for (const QString &error : read.errors)
            say(QStringLiteral("   • %1").arg(error));
        return std::nullopt;
    }
    return read;
}

// A file of another family is refused ("❌ {operation} невозможно: …"); else
// the meter is read and compared with the file, the comparison told.
std::optional<std::pair<ConfigRead, ConfigComparison>> read_and_compare(ConfigMeter &meter, const MeterConfig &file,
                                                                        const QString &operation, const LineSink &say)
{
    if (const auto refusal = family_refusal(file, meter.family())) {
        say(QStringLiteral("❌ %1 невозможно: %2").arg(operation, *refusal));
        return std::nullopt;
    }
    std::optional<ConfigRead> read = read_or_say(meter, say);
    if (!read)
        return std::nullopt;
    ConfigComparison comparison = compare_configs(file, read->config);
    for (const QString &line : comparison_lines(comparison))
        say(line);
    return std::pair{std::move(*read), std::move(comparison)};
}

ConfigOutcome::Kind kind_of(const ConfigComparison &comparison)
{
    if (comparison.differences() > 0)
        return ConfigOutcome::Differs;
    return comparison.count(ConfigRow::NotRead) > 0 ? ConfigOutcome::PartlyFailed : ConfigOutcome::Done;
}

ConfigComparison configuration_only(ConfigComparison comparison)
{
    comparison.rows.erase(std::remove_if(comparison.rows.begin(), comparison.rows.end(),
                                         [](const ConfigRow &row) {
                                             return row.setting->group != ConfigGroup::Configuration;
                                         }),
                          comparison.rows.end());
    return comparison;
}

} // namespace

ConfigOutcome save_config(ConfigMeter &meter, const QString &path, const LineSink &say)
{
    std::optional<ConfigRead> read = read_or_say(meter, say);
    if (!read)
        return {};
    read->config.saved_at = QDateTime::currentDateTimeUtc();
    read->config.program_version = QCoreApplication::applicationVersion();
    const ReportSave saved = save_file(path, config_file_bytes(read->config));
    if (!saved.saved) {
        say(QStringLiteral("❌ Конфигурация не сохранена: %1").arg(saved.error));
        return {};
    }
    if (read->errors.isEmpty()) {
        say(QStringLiteral("✅ Конфигурация сохранена в %1").arg(path));
        return {ConfigOutcome::Done, std::nullopt};
    }
    say(QStringLiteral("⚠️ Конфигурация сохранена в %1 без того, что прибор не дал:").arg(path));
    for (const QString &error : read->errors)
        say(QStringLiteral("   • %1").arg(error));
    return {ConfigOutcome::PartlyFailed, std::nullopt};
}

ConfigOutcome compare_config(ConfigMeter &meter, const MeterConfig &file, const LineSink &say)
{
    const auto compared = read_and_compare(meter, file, QStringLiteral("Сравнение"), say);
    if (!compared)
        return {};
    return {kind_of(compared->second), compared->second};
}

ConfigOutcome restore_config(ConfigMeter &meter, const MeterConfig &file, const LineSink &say,
                             const RestoreConfirm &confirm, const std::function<void()> &wait)
{
    std::optional<std::pair<ConfigRead, ConfigComparison>> compared;
    try {
        compared = read_and_compare(meter, file, QStringLiteral("Восстановление"), say);
    } catch (const OperationCancelled &) {
        say(QStringLiteral("⚠️ Восстановление прервано: ничего не записано"));
        throw;
    }
    if (!compared)
        return {};
    const auto &[before, comparison] = *compared;

    const RestorePlan plan = plan_restore(file, meter.info(), comparison);
    if (plan.other_meter)
        say(QStringLiteral("ℹ️ Файл снят с другого прибора (ID %1, подключён ID %2): записывается только "
                           "конфигурация; тег, дескриптор, дата, сообщение, длинный тег и калибровка остаются "
                           "как есть")
                .arg(device_id_text(file.meter.device_id), device_id_text(meter.info().device_id)));
    if (plan.writes.isEmpty()) {
        say(QStringLiteral("ℹ️ Записывать нечего"));
        return {plan.other_meter ? kind_of(configuration_only(comparison)) : kind_of(comparison), comparison};
    }
    say(QStringLiteral("Будет записано значений: %1").arg(plan.writes.size()));
    for (const QString &line : plan.lines())
        say(line);
    if (!confirm(comparison, plan)) {
        say(QStringLiteral("ℹ️ Восстановление отменено: ничего не записано"));
        return {ConfigOutcome::Differs, comparison};
    }

    const RestoreWrites writes = write_restore_plan(meter, plan, file, before.config, say, wait);
    if (writes.failed == 0)
        say(QStringLiteral("✅ Записано значений: %1").arg(writes.written));
    else
        say(QStringLiteral("⚠️ Записано значений: %1 из %2").arg(writes.written).arg(writes.written + writes.failed));

    say(QStringLiteral("↻ Сравниваю прибор с файлом после записи…"));
    std::optional<ConfigRead> after;
    try {
        after = read_or_say(meter, say);
    } catch (const OperationCancelled &) {
        say(QStringLiteral("⚠️ Сравнение после записи прервано"));
        throw;
    }
    if (!after)
        return {ConfigOutcome::PartlyFailed, std::nullopt};
    ConfigComparison final_comparison = compare_configs(file, after->config);
    if (plan.other_meter)
        final_comparison = configuration_only(final_comparison);
    for (const QString &line : comparison_lines(final_comparison))
        say(line);
    const bool clean = writes.failed == 0 && kind_of(final_comparison) == ConfigOutcome::Done;
    return {clean ? ConfigOutcome::Done : ConfigOutcome::PartlyFailed, final_comparison};
}
