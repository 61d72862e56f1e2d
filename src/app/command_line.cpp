#include "app/command_line.h"

#include "app/exit_status.h"

#include <QCommandLineParser>

namespace {

const QString FULL_READ = QStringLiteral("full-read");

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.\n"
        "Без параметров открывает главное окно.\n"
        "Полное чтение без окна: tarvolen --port ПОРТ --full-read [--output ФАЙЛ]\n"
        "(подробнее: tarvolen --full-read --help).\n"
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
    parser.addOption({QStringLiteral("set-service-password"),
                      QStringLiteral("Задать сервисный пароль: четыре цифры, дважды, со стандартного ввода "
                                     "(по строке на каждый ввод).")});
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

    StartUp s;
    s.port = parser.value(QStringLiteral("port"));
    const bool set_password = parser.isSet(QStringLiteral("set-service-password"));

    if (parser.isSet(FULL_READ)) {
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
