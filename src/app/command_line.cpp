#include "app/command_line.h"

#include <QCommandLineParser>

namespace {

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.\n"
        "Без параметров открывает главное окно."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Порт HART-модема (например, /dev/ttyUSB0 или COM3): "
                                     "подставляется в окно, в консольном режиме — порт для чтения."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("console"),
                      QStringLiteral("Консольный режим: без --port перечисляет порты, с --port находит прибор "
                                     "и печатает прочитанное.")});
    parser.addOption({QStringLiteral("service"),
                      QStringLiteral("Вместе с --console: ещё и полное чтение прибора.")});
    parser.addOption({QStringLiteral("set-service-password"),
                      QStringLiteral("Задать сервисный пароль (четыре цифры читаются со стандартного ввода).")});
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
    s.service = parser.isSet(QStringLiteral("service"));
    const bool console = parser.isSet(QStringLiteral("console"));
    const bool set_password = parser.isSet(QStringLiteral("set-service-password"));

    if (parser.isSet(QStringLiteral("help"))) {
        s.mode = StartUp::Mode::Help;
    } else if (set_password) {
        if (console || parser.isSet(QStringLiteral("port")) || s.service)
            return error(QStringLiteral("--set-service-password не сочетается с другими параметрами"));
        s.mode = StartUp::Mode::SetServicePassword;
    } else if (console) {
        if (s.service && s.port.isEmpty())
            return error(QStringLiteral("--service требует --port"));
        s.mode = StartUp::Mode::Console;
    } else if (s.service) {
        return error(QStringLiteral("--service действует только вместе с --console; "
                                    "в окне сервисный уровень выбирается в строке «Уровень доступа»"));
    }
    return s;
}

QString help_text()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}
