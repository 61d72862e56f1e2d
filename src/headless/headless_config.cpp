#include "headless/headless_config.h"

#include "headless/exit_status.h"
#include "config/config_file.h"
#include "config/config_operations.h"
#include "devices/range_write.h"
#include "hart/link_opener.h"
#include "reports/report_file.h"
#include "utils/console.h"

#include <QCommandLineParser>

namespace {

const QString SAVE = QStringLiteral("save-config");
const QString COMPARE = QStringLiteral("compare-config");
const QString RESTORE = QStringLiteral("restore-config");
const QString YES = QStringLiteral("yes");
const QString PASSWORD_STDIN = QStringLiteral("password-stdin");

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
                                const std::function<void()> &wait_after_unit_change)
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

    auto found = find_meter_on_port(request.port, open_link);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &found_meter = std::get<FoundMeter>(found);
    ConfigMeter meter(found_meter.family, found_meter.identity, found_meter.link, found_meter.address);
    const LineSink say = [](const QString &line) { console_print(line); };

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

int run_headless_config(const QStringList &arguments, const ServiceLevelGate &service_level)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.\n"
        "\n"
        "Конфигурация прибора без окна:\n"
        "  tarvolen --port ПОРТ --save-config ФАЙЛ      прочитать прибор и сохранить его конфигурацию\n"
        "  tarvolen --port ПОРТ --compare-config ФАЙЛ   сравнить прибор с файлом\n"
        "  tarvolen --port ПОРТ --restore-config ФАЙЛ [--yes]\n"
        "      сравнить, показать, что будет записано, и с --yes записать отличающиеся значения,\n"
        "      затем сравнить ещё раз; без --yes ничего не записывается.\n"
        "Восстановление — операция сервисного уровня: сервисный пароль вводится в терминале\n"
        "(не отображается) или, с --password-stdin, первой строкой стандартного ввода; без\n"
        "верного пароля ничего не отправляется прибору (код выхода 2).\n"
        "На прибор с другим ID записывается только конфигурация (не тег, дескриптор, дата,\n"
        "сообщение, длинный тег и К-фактор); файл другого типа прибора не принимается.\n"
        "Файл — JSON в UTF-8, записывается целиком или никак. Кадры обмена и ход операции\n"
        "печатаются в стандартный вывод.\n"
        "\n"
        "%1")
                                         .arg(exit_status_text()));
    add_help_option(parser);
    parser.addOption({QStringLiteral("port"), QStringLiteral("Порт HART-модема (например, COM3 или /dev/ttyUSB0)."),
                      QStringLiteral("ПОРТ")});
    parser.addOption({SAVE, QStringLiteral("Сохранить конфигурацию прибора в файл."), QStringLiteral("ФАЙЛ")});
    parser.addOption({COMPARE, QStringLiteral("Сравнить прибор с файлом."), QStringLiteral("ФАЙЛ")});
    parser.addOption({RESTORE, QStringLiteral("Восстановить конфигурацию из файла."), QStringLiteral("ФАЙЛ")});
    parser.addOption({YES, QStringLiteral("Вместе с --restore-config: записать без вопроса.")});
    parser.addOption({PASSWORD_STDIN, QStringLiteral("Вместе с --restore-config: сервисный пароль — первая строка "
                                                     "стандартного ввода (для сценариев).")});
    if (const std::optional<int> answered = parse_or_answer(parser, arguments))
        return *answered;

    ConfigRequest request;
    request.port = parser.value(QStringLiteral("port"));
    request.yes = parser.isSet(YES);
    int chosen = 0;
    for (const auto &[option, operation] : {std::pair{SAVE, ConfigRequest::Save}, std::pair{COMPARE, ConfigRequest::Compare},
                                            std::pair{RESTORE, ConfigRequest::Restore}}) {
        if (parser.isSet(option)) {
            ++chosen;
            request.operation = operation;
            request.file = parser.value(option);
        }
    }
    HeadlessOutcome outcome{EXIT_WRONG_USAGE, {}};
    if (chosen != 1)
        outcome.reason = QStringLiteral("нужна ровно одна операция: --save-config, --compare-config или "
                                        "--restore-config (см. --help)");
    else if (request.port.isEmpty())
        outcome.reason = QStringLiteral("операция с конфигурацией требует --port ПОРТ (см. --help)");
    else if (request.file.isEmpty())
        outcome.reason = QStringLiteral("нужно имя файла конфигурации (см. --help)");
    else if (request.yes && request.operation != ConfigRequest::Restore)
        outcome.reason = QStringLiteral("--yes действует только вместе с --restore-config");
    else if (parser.isSet(PASSWORD_STDIN) && request.operation != ConfigRequest::Restore)
        outcome.reason = QStringLiteral("--password-stdin действует только вместе с --restore-config");
    else if (request.operation == ConfigRequest::Restore)
        outcome.reason = service_level(parser.isSet(PASSWORD_STDIN));
    if (outcome.reason.isEmpty())
        outcome = headless_config(request, open_link, wait_for_unit_change);
    if (!outcome.reason.isEmpty())
        print_error_line(outcome.reason);
    return outcome.exit_code;
}
