#include "headless/headless_full_read.h"

#include "headless/exit_status.h"
#include "devices/device_map.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "hart/link_opener.h"
#include "reports/electromag_report.h"
#include "reports/report_file.h"
#include "reports/vortex_report.h"
#include "utils/console.h"

#include <QCommandLineParser>

namespace {

const QString FULL_READ_OPTION = QStringLiteral("full-read");

// Marker lines around a report printed after the frames. Every report line
// begins with a fixed caption, so no report line can equal them.
const QString REPORT_BEGIN = QStringLiteral("-----BEGIN TARVOLEN REPORT-----");
const QString REPORT_END = QStringLiteral("-----END TARVOLEN REPORT-----");

struct Report {
    QString text;
    int error_count = 0;
};

Report electromag_report(const DeviceIdentity &id, const std::shared_ptr<HartLink> &link,
                         const std::optional<QByteArray> &address)
{
    ElectromagExpDevice device(nullptr, address, link);
    const ElectromagFullRead result = device.read_all_data();
    const QString model = id.model.isEmpty() ? device.model_name() : id.model;
    const ElectromagIdentityTexts identity = electromag_identity_texts(result.data.device_info, model);
    return {electromag_report_text(identity, result.data, result.errors), int(result.errors.size())};
}

Report vortex_report(const std::shared_ptr<HartLink> &link, const std::optional<QByteArray> &address)
{
    const VortexFullRead result = VortexExpDevice(nullptr, address, link).read_all_data();
    return {vortex_report_text(result.data, result.errors), int(result.errors.size())};
}

} // namespace

HeadlessOutcome headless_full_read(const QString &port, const QString &output, const LinkOpener &open_link)
{
    if (!output.isEmpty()) {
        const QString problem = report_path_problem(output);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--output: %1").arg(problem)};
    }

    auto found = find_meter_on_port(port, open_link);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &meter = std::get<FoundMeter>(found);
    Report report;
    if (meter.family == DriverClass::Vortex) {
        console_print(QStringLiteral("ℹ️ Подключен расходомер %1").arg(model_label(meter.identity.device_id)));
        report = vortex_report(meter.link, meter.address);
    } else {
        report = electromag_report(meter.identity, meter.link, meter.address);
    }

    if (output.isEmpty()) {
        console_print(REPORT_BEGIN);
        console_print(report.text.chopped(1));   // console_print ends the last line itself
        console_print(REPORT_END);
    } else {
        const ReportSave saved = save_report(output, report.text);
        if (!saved.saved)
            return {EXIT_FAILED, QStringLiteral("не удалось сохранить отчёт в %1: %2").arg(output, saved.error)};
    }
    if (report.error_count > 0)
        return {EXIT_PARTLY_FAILED,
                QStringLiteral("отчёт составлен с ошибками чтения (%1), они в разделе [Ошибки чтения]")
                    .arg(report.error_count)};
    return {EXIT_DONE, {}};
}

int run_headless_full_read(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.\n"
        "\n"
        "Полное чтение без окна: tarvolen --port ПОРТ --full-read [--output ФАЙЛ]\n"
        "Находит прибор на порту (адреса опроса 0…15), читает всё сервисным драйвером\n"
        "и составляет отчёт, как сервисный экран после «Прочитать всё и сохранить».\n"
        "Кадры обмена печатаются в стандартный вывод. Отчёт записывается в ФАЙЛ\n"
        "(целиком или никак) или, без --output, печатается после кадров между строками\n"
        "%1 и %2.\n"
        "Папка для --output проверяется до открытия порта.\n"
        "\n"
        "%3")
                                         .arg(REPORT_BEGIN, REPORT_END, exit_status_text()));
    add_help_option(parser);
    parser.addOption({QStringLiteral("port"), QStringLiteral("Порт HART-модема (например, COM3 или /dev/ttyUSB0)."),
                      QStringLiteral("ПОРТ")});
    parser.addOption({FULL_READ_OPTION, QStringLiteral("Полное чтение прибора без окна, с отчётом.")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("Файл отчёта (по умолчанию — стандартный вывод)."),
                      QStringLiteral("ФАЙЛ")});
    if (const std::optional<int> answered = parse_or_answer(parser, arguments))
        return *answered;

    HeadlessOutcome outcome{EXIT_WRONG_USAGE, {}};
    if (!parser.isSet(FULL_READ_OPTION))
        outcome.reason = QStringLiteral("не задан режим: --full-read (см. --help)");
    else if (parser.value(QStringLiteral("port")).isEmpty())
        outcome.reason = QStringLiteral("--full-read требует --port ПОРТ (см. --help)");
    else if (parser.isSet(QStringLiteral("output")) && parser.value(QStringLiteral("output")).isEmpty())
        outcome.reason = QStringLiteral("--output требует имя файла (см. --help)");
    else
        outcome = headless_full_read(parser.value(QStringLiteral("port")), parser.value(QStringLiteral("output")),
                                     open_link);
    if (!outcome.reason.isEmpty())
        print_error_line(outcome.reason);
    return outcome.exit_code;
}
