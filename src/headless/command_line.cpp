#include "headless/command_line.h"

#include "headless/exit_status.h"

#include <QCommandLineParser>
#include <algorithm>

namespace {

const QString FULL_READ = QStringLiteral("full-read");
const QString MONITOR = QStringLiteral("monitor");
const QStringList MONITOR_OPTIONS{QStringLiteral("interval"), QStringLiteral("count"), QStringLiteral("csv")};
const QStringList CONFIG_OPTIONS{QStringLiteral("save-config"), QStringLiteral("compare-config"),
                                 QStringLiteral("restore-config")};
const QString PASSWORD_STDIN = QStringLiteral("password-stdin");

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.\n"
        "Без параметров открывает главное окно.\n"
        "Полное чтение без окна: tarvolen --port ПОРТ --full-read [--output ФАЙЛ]\n"
        "(подробнее: tarvolen --full-read --help).\n"
        "Непрерывное чтение без окна: tarvolen --port ПОРТ --monitor [--interval С] [--count N] [--csv ФАЙЛ]\n"
        "(подробнее: tarvolen --monitor --help).\n"
        "Конфигурация без окна: tarvolen --port ПОРТ --save-config ФАЙЛ, --compare-config ФАЙЛ\n"
        "или --restore-config ФАЙЛ [--yes] [--password-stdin] (без --yes только показывает, что будет\n"
        "записано; восстановление спрашивает сервисный пароль).\n"
        "\n")
        + exit_status_text());
    // Qt's own help option would add --help-all, for Qt's options, which this
    // program has no use for.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Показать эту справку.")});
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Порт HART-модема (например, /dev/ttyUSB0 или COM3): подставляется в окно; "
                                     "для --full-read — порт прибора."),
                      QStringLiteral("ПОРТ")});
    parser.addOption({FULL_READ, QStringLiteral("Полное чтение прибора без окна, с отчётом.")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("Вместе с --full-read: файл отчёта."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({MONITOR, QStringLiteral("Непрерывное чтение показаний без окна.")});
    parser.addOption({MONITOR_OPTIONS[0], QStringLiteral("Вместе с --monitor: секунд между показаниями."),
                      QStringLiteral("С")});
    parser.addOption({MONITOR_OPTIONS[1], QStringLiteral("Вместе с --monitor: сколько показаний снять."),
                      QStringLiteral("N")});
    parser.addOption({MONITOR_OPTIONS[2], QStringLiteral("Вместе с --monitor: файл CSV со всеми показаниями."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({CONFIG_OPTIONS[0], QStringLiteral("Сохранить конфигурацию прибора в файл."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({CONFIG_OPTIONS[1], QStringLiteral("Сравнить прибор с файлом конфигурации."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({CONFIG_OPTIONS[2], QStringLiteral("Восстановить конфигурацию прибора из файла."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({QStringLiteral("yes"),
                      QStringLiteral("Вместе с --restore-config: записать без вопроса.")});
    parser.addOption({PASSWORD_STDIN,
                      QStringLiteral("Вместе с --restore-config: сервисный пароль — первая строка стандартного "
                                     "ввода (для сценариев); без него пароль вводится в терминале.")});
    parser.addOption({QStringLiteral("set-service-password"),
                      QStringLiteral("Задать сервисный пароль: четыре цифры, дважды, со стандартного ввода "
                                     "(по строке на каждый ввод).")});
}

// An option with a value given twice, or followed by an option where its
// value should be ("--save-config --help" would otherwise save to "--help").
QString value_problem(const QCommandLineParser &parser)
{
    for (const QString &name : parser.optionNames()) {
        const QStringList values = parser.values(name);
        if (values.size() > 1)
            return QStringLiteral("--%1 указан больше одного раза").arg(name);
        if (values.size() == 1 && values.first().startsWith(QLatin1Char('-')))
            return QStringLiteral("--%1 требует значение, а за ним стоит «%2» (имя файла, начинающееся с «-», "
                                  "пишите как ./%2)")
                .arg(name, values.first());
    }
    return {};
}

StartUp error(const QString &text)
{
    StartUp s;
    s.mode = StartUp::Mode::Error;
    s.error = text;
    return s;
}

} // namespace

StartUp parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return error(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("Лишний аргумент: %1").arg(parser.positionalArguments().first()));
    if (const QString wrong = value_problem(parser); !wrong.isEmpty())
        return error(wrong);

    StartUp s;
    s.port = parser.value(QStringLiteral("port"));
    const bool set_password = parser.isSet(QStringLiteral("set-service-password"));

    const bool monitor_option = std::any_of(MONITOR_OPTIONS.begin(), MONITOR_OPTIONS.end(),
                                            [&parser](const QString &name) { return parser.isSet(name); });
    const bool config_option = std::any_of(CONFIG_OPTIONS.begin(), CONFIG_OPTIONS.end(),
                                           [&parser](const QString &name) { return parser.isSet(name); });
    if (config_option) {
        if (set_password || parser.isSet(FULL_READ) || parser.isSet(MONITOR) || parser.isSet(QStringLiteral("output"))
            || monitor_option)
            return error(QStringLiteral("--save-config, --compare-config и --restore-config не сочетаются с "
                                        "--full-read, --monitor и --set-service-password"));
        s.mode = StartUp::Mode::Config;
    } else if (parser.isSet(QStringLiteral("yes"))) {
        return error(QStringLiteral("--yes действует только вместе с --restore-config"));
    } else if (parser.isSet(PASSWORD_STDIN)) {
        return error(QStringLiteral("--password-stdin действует только вместе с --restore-config"));
    } else if (parser.isSet(MONITOR)) {
        if (set_password || parser.isSet(FULL_READ) || parser.isSet(QStringLiteral("output")))
            return error(QStringLiteral("--monitor не сочетается с --full-read, --output и --set-service-password"));
        s.mode = StartUp::Mode::Monitor;
    } else if (monitor_option) {
        return error(QStringLiteral("--interval, --count и --csv действуют только вместе с --monitor"));
    } else if (parser.isSet(FULL_READ)) {
        if (set_password)
            return error(QStringLiteral("--set-service-password не сочетается с другими параметрами"));
        s.mode = StartUp::Mode::FullRead;
    } else if (parser.isSet(QStringLiteral("help"))) {
        s.mode = StartUp::Mode::Help;
    } else if (set_password) {
        if (parser.isSet(QStringLiteral("port")) || parser.isSet(QStringLiteral("output")))
            return error(QStringLiteral("--set-service-password не сочетается с другими параметрами"));
        s.mode = StartUp::Mode::SetServicePassword;
    } else if (parser.isSet(QStringLiteral("output"))) {
        return error(QStringLiteral("--output действует только вместе с --full-read"));
    }
    return s;
}

QString help_text()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}
