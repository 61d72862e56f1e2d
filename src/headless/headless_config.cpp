#include "headless/headless_config.h"

#include "headless/exit_status.h"
#include "headless/password_command.h"
#include "config/config_file.h"
#include "config/config_operations.h"
#include "devices/range_write.h"
#include "hart/link_opener.h"
#include "reports/report_file.h"
#include "utils/console.h"

#include <QSettings>

namespace {

const QString SAVE = QStringLiteral("save-config");
const QString COMPARE = QStringLiteral("compare-config");
const QString RESTORE = QStringLiteral("restore-config");
const QString YES = QStringLiteral("yes");

int exit_status_of(ConfigOutcome::Kind kind)
{
    switch (kind) {
    case ConfigOutcome::Done:
        return EXIT_DONE;
    case ConfigOutcome::PartlyFailed:
        return EXIT_PARTLY_FAILED;
    case ConfigOutcome::Differs:
        return EXIT_DIFFERS;
    case ConfigOutcome::Failed:
        break;
    }
    return EXIT_FAILED;
}

} // namespace

HeadlessOutcome headless_config(const ConfigRequest &request, const LinkOpener &open_link,
                                const UnitChangeWait &wait_after_unit_change)
{
    std::optional<MeterConfig> file;
    if (request.operation == ConfigRequest::Save) {
        const QString problem = report_path_problem(request.file);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--%1: %2").arg(SAVE, problem)};
    } else {
        try {
            file = load_config_file(request.file);
        } catch (const ConfigFileError &e) {
            return {EXIT_FAILED, QStringLiteral("файл конфигурации не принят: %1").arg(QString::fromUtf8(e.what()))};
        }
    }

    auto found = find_meter_on_port(request.port, open_link, {}, request.address);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &found_meter = std::get<FoundMeter>(found);
    ConfigMeter meter(found_meter.family, found_meter.identity, found_meter.link, found_meter.address);
    meter.driver().journal = headless_journal(found_meter, request.port);
    const LineSink say = print_result;

    ConfigOutcome outcome;
    switch (request.operation) {
    case ConfigRequest::Save:
        outcome = save_config(meter, request.file, say);
        break;
    case ConfigRequest::Compare:
        outcome = compare_config(meter, *file, say);
        break;
    case ConfigRequest::Restore:
        outcome = restore_config(
            meter, *file, say,
            [&](const ConfigComparison &, const RestorePlan &) {
                if (!request.yes)
                    say(QStringLiteral("ℹ️ Без --yes ничего не записывается"));
                return request.yes;
            },
            wait_after_unit_change);
        break;
    }
    return {exit_status_of(outcome.kind), outcome.reason};
}

HeadlessOutcome run_config(const OptionValues &values)
{
    ConfigRequest request;
    request.port = values.value(QStringLiteral("port"));
    request.yes = values.is_set(YES);
    int chosen = 0;
    for (const auto &[option, operation] : {std::pair{SAVE, ConfigRequest::Save}, std::pair{COMPARE, ConfigRequest::Compare},
                                            std::pair{RESTORE, ConfigRequest::Restore}}) {
        if (values.is_set(option)) {
            ++chosen;
            request.operation = operation;
            request.file = values.value(option);
        }
    }
    const bool password_from_stdin = values.is_set(PASSWORD_STDIN_OPTION);
    if (chosen != 1)
        return {EXIT_WRONG_USAGE, QStringLiteral("нужна ровно одна операция: --save-config, --compare-config или "
                                                 "--restore-config (см. --help)")};
    if (request.port.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("операция с конфигурацией требует --port ПОРТ (см. --help)")};
    const auto address = chosen_address(values);
    if (const auto *wrong = std::get_if<HeadlessOutcome>(&address))
        return *wrong;
    request.address = std::get<std::optional<int>>(address);
    if (request.file.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("нужно имя файла конфигурации (см. --help)")};
    if (request.yes && request.operation != ConfigRequest::Restore)
        return {EXIT_WRONG_USAGE, restore_only_refusal(YES)};
    if (password_from_stdin && request.operation != ConfigRequest::Restore)
        return {EXIT_WRONG_USAGE, password_stdin_refusal()};
    // Only the writes are of the service level: the plan alone asks for nothing.
    if (request.operation == ConfigRequest::Restore && request.yes) {
        QSettings settings;
        if (const auto refused = service_level_refusal(settings, password_from_stdin))
            return *refused;
    }
    return headless_config(request, open_link, wait_for_unit_change);
}

QString restore_only_refusal(const QString &name)
{
    return QStringLiteral("--%1 действует только вместе с --restore-config").arg(name);
}
