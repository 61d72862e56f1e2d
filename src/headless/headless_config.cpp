#include "headless/headless_config.h"

#include "headless/exit_status.h"
#include "headless/password_command.h"
#include "config/config_file.h"
#include "config/config_operations.h"
#include "devices/meter_title.h"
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
const QString WITH = QStringLiteral("with");
const QString WITH_IDENTITY = QStringLiteral("with-identity");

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

// How bad a meter's status is among several: done, differs, partly, failed.
int severity_of(int status)
{
    return QList<int>{EXIT_DONE, EXIT_DIFFERS, EXIT_PARTLY_FAILED, EXIT_FAILED}.indexOf(status);
}

// The file, or why it is refused; `named`: the refusal names it (one of two files).
std::variant<MeterConfig, HeadlessOutcome> loaded_config(const QString &path, bool named)
{
    try {
        return load_config_file(path);
    } catch (const ConfigFileError &e) {
        const QString file = named ? QStringLiteral("файл конфигурации %1").arg(path) : QStringLiteral("файл конфигурации");
        return HeadlessOutcome{EXIT_FAILED, QStringLiteral("%1 не принят: %2").arg(file, QString::fromUtf8(e.what()))};
    }
}

HeadlessOutcome compare_files(const QString &first_path, const QString &second_path)
{
    auto first = loaded_config(first_path, true);
    if (const auto *refused = std::get_if<HeadlessOutcome>(&first))
        return *refused;
    auto second = loaded_config(second_path, true);
    if (const auto *refused = std::get_if<HeadlessOutcome>(&second))
        return *refused;
    const ConfigOutcome outcome = compare_config_files(std::get<MeterConfig>(first), std::get<MeterConfig>(second),
                                                       {first_path, second_path}, print_result);
    return {exit_status_of(outcome.kind), outcome.reason};
}

// The request's operation on one meter found on the port.
ConfigOutcome config_on_meter(const ConfigRequest &request, const std::optional<MeterConfig> &file,
                              const FoundMeter &found, const std::shared_ptr<JournalContext> &journal,
                              IdentityWrites identity, const UnitChangeWait &wait_after_unit_change)
{
    ConfigMeter meter(found.family, found.identity, found.link, found.address);
    meter.driver().journal = journal;
    const LineSink say = print_result;
    switch (request.operation) {
    case ConfigRequest::Save:
        return save_config(meter, request.file, say);
    case ConfigRequest::Compare:
        return compare_config(meter, *file, say);
    case ConfigRequest::Restore:
        break;
    }
    return restore_config(
        meter, *file, say,
        [&](const ConfigComparison &, const RestorePlan &) {
            if (!request.yes)
                say(QStringLiteral("ℹ️ Без --yes ничего не записывается"));
            return request.yes;
        },
        wait_after_unit_change, identity);
}

// A meter's line at the end of its part of a restore to several.
QString meter_outcome_line(const QString &meter, const ConfigOutcome &outcome)
{
    switch (outcome.kind) {
    case ConfigOutcome::Done:
        return QStringLiteral("✅ %1: восстановлено").arg(meter);
    case ConfigOutcome::Differs:
        return QStringLiteral("ℹ️ %1: отличается от файла, ничего не записано").arg(meter);
    case ConfigOutcome::PartlyFailed:
        return QStringLiteral("⚠️ %1: %2").arg(meter, outcome.reason);
    case ConfigOutcome::Failed:
        break;
    }
    return QStringLiteral("❌ %1: %2").arg(meter, outcome.reason);
}

// One file to the meters at the request's addresses, one after another on the one port.
HeadlessOutcome restore_to_loop(const ConfigRequest &request, const MeterConfig &file,
                                const LinkOpener &open_link, const UnitChangeWait &wait_after_unit_change)
{
    auto opened = open_port_session(request.port, open_link);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&opened))
        return *failed;
    const auto &session = std::get<std::shared_ptr<PortSession>>(opened);
    if (!request.with_identity)
        print_result(QStringLiteral("ℹ️ Без --with-identity тег, дескриптор, дата, сообщение и длинная метка "
                                    "остаются у каждого прибора свои"));
    int worst = EXIT_DONE;
    QStringList not_restored;
    for (const int address : request.addresses) {
        const std::optional<FoundMeter> found = find_meter_in_session(session, {}, address);
        int status = EXIT_FAILED;
        if (!found) {
            QString line = no_meter_reason(request.port, address);
            line[0] = line[0].toUpper();
            print_result(QStringLiteral("❌ ") + line);
        } else {
            const auto journal = headless_journal(*found, request.port);
            print_result(QStringLiteral("ℹ️ Прибор: %1").arg(meter_title(*journal)));
            const ConfigOutcome outcome =
                config_on_meter(request, file, *found, journal,
                                request.with_identity ? IdentityWrites::Every : IdentityWrites::None,
                                wait_after_unit_change);
            status = exit_status_of(outcome.kind);
            // The tag as the meter holds it now, after the restore's writes.
            print_result(meter_outcome_line(meter_title(*journal), outcome));
        }
        if (severity_of(status) > severity_of(worst))
            worst = status;
        if (status == EXIT_FAILED || status == EXIT_PARTLY_FAILED)
            not_restored << QString::number(address);
    }
    if (not_restored.isEmpty())
        return {worst, {}};
    return {worst, QStringLiteral("восстановление удалось не на всех приборах (адреса опроса: %1)")
                       .arg(not_restored.join(QStringLiteral(", ")))};
}

} // namespace

HeadlessOutcome headless_config(const ConfigRequest &request, const LinkOpener &open_link,
                                const UnitChangeWait &wait_after_unit_change)
{
    if (!request.with.isEmpty())
        return compare_files(request.file, request.with);
    std::optional<MeterConfig> file;
    if (request.operation == ConfigRequest::Save) {
        const QString problem = report_path_problem(request.file);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--%1: %2").arg(SAVE, problem)};
    } else {
        auto loaded = loaded_config(request.file, false);
        if (const auto *refused = std::get_if<HeadlessOutcome>(&loaded))
            return *refused;
        file = std::get<MeterConfig>(std::move(loaded));
    }
    if (request.addresses.size() > 1)
        return restore_to_loop(request, *file, open_link, wait_after_unit_change);

    const std::optional<int> address =
        request.addresses.isEmpty() ? std::nullopt : std::optional<int>(request.addresses.first());
    auto found = find_meter_on_port(request.port, open_link, {}, address);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &found_meter = std::get<FoundMeter>(found);
    const ConfigOutcome outcome =
        config_on_meter(request, file, found_meter, headless_journal(found_meter, request.port),
                        request.with_identity ? IdentityWrites::Every : IdentityWrites::SameMeter,
                        wait_after_unit_change);
    return {exit_status_of(outcome.kind), outcome.reason};
}

HeadlessOutcome run_config(const OptionValues &values)
{
    ConfigRequest request;
    request.port = values.value(QStringLiteral("port"));
    request.yes = values.is_set(YES);
    request.with_identity = values.is_set(WITH_IDENTITY);
    request.with = values.value(WITH);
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
    const bool two_files = values.is_set(WITH);
    if (chosen != 1)
        return {EXIT_WRONG_USAGE, QStringLiteral("нужна ровно одна операция: --save-config, --compare-config или "
                                                 "--restore-config (см. --help)")};
    if (two_files && request.operation != ConfigRequest::Compare)
        return {EXIT_WRONG_USAGE, second_file_refusal()};
    if (two_files && (values.is_set(QStringLiteral("port")) || values.is_set(QStringLiteral("address"))))
        return {EXIT_WRONG_USAGE, QStringLiteral("--compare-config с --with сравнивает два файла без прибора: "
                                                 "--port и --address с ним не указываются")};
    if (two_files && (request.file.isEmpty() || request.with.isEmpty()))
        return {EXIT_WRONG_USAGE, QStringLiteral("нужны имена обоих файлов конфигурации (см. --help)")};
    if (!two_files && request.port.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("операция с конфигурацией требует --port ПОРТ (см. --help)")};
    const auto addresses = chosen_addresses(values);
    if (const auto *wrong = std::get_if<HeadlessOutcome>(&addresses))
        return *wrong;
    request.addresses = std::get<QList<int>>(addresses);
    if (request.addresses.size() > 1 && request.operation != ConfigRequest::Restore)
        return {EXIT_WRONG_USAGE, QStringLiteral("--address: несколько адресов опроса — только для --restore-config")};
    if (request.file.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("нужно имя файла конфигурации (см. --help)")};
    for (const QString &own : {YES, WITH_IDENTITY})
        if (values.is_set(own) && request.operation != ConfigRequest::Restore)
            return {EXIT_WRONG_USAGE, restore_only_refusal(own)};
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

QString second_file_refusal()
{
    return QStringLiteral("--with действует только вместе с --compare-config");
}
