#include "config/config_operations.h"

#include "config/config_file.h"
#include "hart/port_session.h"
#include "reports/report_file.h"

#include <QCoreApplication>

namespace {

const QString READ_FAILED = QStringLiteral("Не удалось прочитать конфигурацию прибора");
const QString PORT_LOST = QStringLiteral("порт пропал");

// The reason of an outcome that is not clean: the text as the lines above say
// it, with the details after a colon.
QString reason_line(const QString &what, const QStringList &details)
{
    QString line = what;
    line[0] = line[0].toLower();
    return details.isEmpty() ? line : line + QStringLiteral(": ") + details.join(QStringLiteral("; "));
}

// Reads the meter; nothing when it gave no value at all, or the port was lost
// on the way (the operation stops there), with `reason` set.
std::optional<ConfigRead> read_or_say(ConfigMeter &meter, const LineSink &say, QString &reason)
{
    ConfigRead read = read_meter_config(meter);
    if (meter.driver().stopped_at_lost_port()) {
        const QString line = READ_FAILED + QStringLiteral(": ") + PORT_LOST;
        say(QStringLiteral("❌ ") + line);
        for (const QString &error : read.errors)
            say(QStringLiteral("   • %1").arg(error));
        reason = reason_line(line, read.errors);
        return std::nullopt;
    }
    if (read.config.values.empty()) {
        say(QStringLiteral("❌ ") + READ_FAILED);
        for (const QString &error : read.errors)
            say(QStringLiteral("   • %1").arg(error));
        reason = reason_line(READ_FAILED, read.errors);
        return std::nullopt;
    }
    return read;
}

// The values the meter did not give for a comparison, as a reason.
QString not_read_reason(const ConfigComparison &comparison)
{
    return QStringLiteral("прибор не дал значений для сравнения: %1").arg(comparison.count(ConfigRow::NotRead));
}

// A file of another family is refused ("❌ {operation} невозможно: …"); else
// the meter is read and compared with the file, the comparison told.
std::optional<std::pair<ConfigRead, ConfigComparison>> read_and_compare(ConfigMeter &meter, const MeterConfig &file,
                                                                        const QString &operation, const LineSink &say,
                                                                        QString &reason)
{
    if (const auto refusal = family_refusal(file, meter.family())) {
        const QString line = QStringLiteral("%1 невозможно").arg(operation);
        say(QStringLiteral("❌ %1: %2").arg(line, *refusal));
        reason = reason_line(line, {*refusal});
        return std::nullopt;
    }
    std::optional<ConfigRead> read = read_or_say(meter, say, reason);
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

// The outcome a comparison makes of itself; `comparison` is the one kept.
ConfigOutcome outcome_of(const ConfigComparison &judged, const ConfigComparison &comparison)
{
    const ConfigOutcome::Kind kind = kind_of(judged);
    return {kind, comparison, kind == ConfigOutcome::PartlyFailed ? not_read_reason(judged) : QString()};
}

ConfigOutcome outcome_of(const ConfigComparison &comparison)
{
    return outcome_of(comparison, comparison);
}

} // namespace

ConfigOutcome save_config(ConfigMeter &meter, const QString &path, const LineSink &say)
{
    const BaseDevice::StopAtLostPort stop(meter.driver());
    ConfigOutcome failed;
    std::optional<ConfigRead> read = read_or_say(meter, say, failed.reason);
    if (!read)
        return failed;
    read->config.saved_at = QDateTime::currentDateTimeUtc();
    read->config.program_version = QCoreApplication::applicationVersion();
    const ReportSave saved = save_file(path, config_file_bytes(read->config));
    if (!saved.saved) {
        say(QStringLiteral("❌ Конфигурация не сохранена: %1").arg(saved.error));
        return {ConfigOutcome::Failed, std::nullopt, QStringLiteral("конфигурация не сохранена: %1").arg(saved.error)};
    }
    if (read->errors.isEmpty()) {
        say(QStringLiteral("✅ Конфигурация сохранена в %1").arg(path));
        return {ConfigOutcome::Done, std::nullopt, {}};
    }
    const QString partly = QStringLiteral("Конфигурация сохранена в %1 без того, что прибор не дал").arg(path);
    say(QStringLiteral("⚠️ %1:").arg(partly));
    for (const QString &error : read->errors)
        say(QStringLiteral("   • %1").arg(error));
    return {ConfigOutcome::PartlyFailed, std::nullopt, reason_line(partly, read->errors)};
}

ConfigOutcome compare_config(ConfigMeter &meter, const MeterConfig &file, const LineSink &say)
{
    const BaseDevice::StopAtLostPort stop(meter.driver());
    ConfigOutcome failed;
    const auto compared = read_and_compare(meter, file, QStringLiteral("Сравнение"), say, failed.reason);
    if (!compared)
        return failed;
    return outcome_of(compared->second);
}

ConfigOutcome compare_config_files(const MeterConfig &first, const MeterConfig &second, const ComparedFiles &files,
                                   const LineSink &say)
{
    if (const auto refusal = family_refusal(first, second, files)) {
        const QString line = QStringLiteral("Сравнение невозможно");
        say(QStringLiteral("❌ %1: %2").arg(line, *refusal));
        return {ConfigOutcome::Failed, std::nullopt, reason_line(line, {*refusal})};
    }
    ConfigComparison comparison = compare_configs(first, second);
    for (const QString &line : comparison_lines(comparison, files))
        say(line);
    const bool same = comparison.differences() == 0 && comparison.count(ConfigRow::NotRead) == 0
                      && comparison.meter_only().isEmpty();
    return {same ? ConfigOutcome::Done : ConfigOutcome::Differs, comparison, {}};
}

ConfigOutcome restore_config(ConfigMeter &meter, const MeterConfig &file, const LineSink &say,
                             const RestoreConfirm &confirm, const UnitChangeWait &wait, IdentityWrites identity)
{
    const BaseDevice::StopAtLostPort stop(meter.driver());
    std::optional<std::pair<ConfigRead, ConfigComparison>> compared;
    ConfigOutcome failed;
    try {
        compared = read_and_compare(meter, file, QStringLiteral("Восстановление"), say, failed.reason);
    } catch (const OperationCancelled &) {
        say(QStringLiteral("⚠️ Восстановление прервано: ничего не записано"));
        throw;
    }
    if (!compared)
        return failed;
    const ConfigComparison &comparison = compared->second;

    const RestorePlan plan = plan_restore(file, meter.info(), comparison, identity);
    if (plan.other_meter)
        say(QStringLiteral("ℹ️ Файл снят с другого прибора (ID %1, подключён ID %2): %3")
                .arg(device_id_text(file.meter.device_id), device_id_text(meter.info().device_id),
                     plan.groups.contains(ConfigGroup::Identity)
                         ? QStringLiteral("записываются конфигурация, тег, дескриптор, дата, сообщение и длинная "
                                          "метка; калибровка остаётся как есть")
                         : QStringLiteral("записывается только конфигурация; тег, дескриптор, дата, сообщение, "
                                          "длинная метка и калибровка остаются как есть")));
    if (plan.writes.isEmpty()) {
        say(QStringLiteral("ℹ️ Записывать нечего"));
        return outcome_of(plan.written_groups(comparison), comparison);
    }
    say(QStringLiteral("Будет записано значений: %1").arg(plan.writes.size()));
    for (const QString &line : plan.lines())
        say(line);
    if (!confirm(comparison, plan)) {
        say(QStringLiteral("ℹ️ Восстановление отменено: ничего не записано"));
        return {ConfigOutcome::Differs, comparison, {}};
    }

    const RestoreWrites writes = write_restore_plan(meter, plan, say, wait);
    if (writes.failed == 0)
        say(QStringLiteral("✅ Записано значений: %1").arg(writes.written));
    else
        say(QStringLiteral("⚠️ Записано значений: %1 из %2").arg(writes.written).arg(writes.written + writes.failed));

    if (meter.driver().stopped_at_lost_port()) {
        say(QStringLiteral("❌ Восстановление остановлено: порт пропал, прибор не сравнивается с файлом"));
        return {ConfigOutcome::PartlyFailed, std::nullopt,
                QStringLiteral("записано значений: %1 из %2, затем %3")
                    .arg(writes.written)
                    .arg(writes.written + writes.failed)
                    .arg(PORT_LOST)};
    }
    say(QStringLiteral("↻ Сравниваю прибор с файлом после записи…"));
    std::optional<ConfigRead> after;
    QString after_failed;
    try {
        after = read_or_say(meter, say, after_failed);
    } catch (const OperationCancelled &) {
        say(QStringLiteral("⚠️ Сравнение после записи прервано"));
        throw;
    }
    if (!after)
        return {ConfigOutcome::PartlyFailed, std::nullopt,
                QStringLiteral("записано значений: %1 из %2, затем %3")
                    .arg(writes.written)
                    .arg(writes.written + writes.failed)
                    .arg(after_failed)};
    const ConfigComparison final_comparison = plan.written_groups(compare_configs(file, after->config));
    for (const QString &line : comparison_lines(final_comparison))
        say(line);
    if (writes.failed > 0)
        return {ConfigOutcome::PartlyFailed, final_comparison,
                QStringLiteral("записано значений: %1 из %2").arg(writes.written).arg(writes.written + writes.failed)};
    const ConfigOutcome::Kind after_kind = kind_of(final_comparison);
    if (after_kind == ConfigOutcome::Done)
        return {ConfigOutcome::Done, final_comparison, {}};
    return {ConfigOutcome::PartlyFailed, final_comparison,
            after_kind == ConfigOutcome::Differs
                ? QStringLiteral("после записи прибор отличается от файла в значениях: %1")
                      .arg(final_comparison.differences())
                : not_read_reason(final_comparison)};
}
