#include "app/qt_translations.h"
#include "app/root_app.h"
#include "app/window_application.h"
#include "headless/command_line.h"
#include "hart/hartip_address.h"
#include "hart/port_session.h"
#include "headless/exit_status.h"
#include "utils/console.h"
#include "utils/program_version.h"
#include "utils/terminal.h"

#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <memory>

namespace {

void name_the_program()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    QCoreApplication::setApplicationName(QStringLiteral("tarvolen"));
    QCoreApplication::setApplicationVersion(program_version());
}

void print_utf8(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    use_utf8_console();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // The command line decides which application object is made; it is read
    // once more after Qt's Russian texts are loaded, so that its messages are
    // in Russian too.
    std::unique_ptr<QCoreApplication> app;
    if (parse_command_line(arguments).opens_window())
        app = open_window_application(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    name_the_program();
    install_qt_translations(*app);
    const StartUp start = parse_command_line(arguments);

    if (!start.error.isEmpty()) {
        print_utf8(stderr, QStringLiteral("tarvolen: %1\nПодробнее: tarvolen --help\n").arg(start.error));
        return EXIT_WRONG_USAGE;
    }
    if (start.help) {
        print_utf8(stdout, help_text(start.command));
        return EXIT_DONE;
    }
    if (start.version) {
        print_utf8(stdout, QStringLiteral("Tarvolen %1\n").arg(version_text()));
        return EXIT_DONE;
    }
    if (start.key) {
        QSettings settings;
        QString why;
        if (!store_hartip_key(settings, parse_hartip_address(start.port), *start.key, &why)) {
            print_error_line(QStringLiteral("ключ шлюза HART-IP не сохранён: %1").arg(why));
            return EXIT_FAILED;
        }
    }
    if (start.command) {
        // A command on a port keeps standard output for its result alone: what
        // the link and the drivers say goes to standard error. The others talk
        // to no meter and print their results as the window prints its lines.
        if (start.command->on_port)
            use_console_for(start.values.is_set(QStringLiteral("verbose")) ? ConsoleUse::VerboseCommand
                                                                            : ConsoleUse::Command);
        const HeadlessOutcome outcome = start.command->run(start.values);
        PortSession::await_closed_ports();
        if (!outcome.reason.isEmpty())
            print_error_line(outcome.reason);
        return outcome.exit_code;
    }
    int exit_code = 0;
    {
        RootApp root;
        if (!start.port.isEmpty())
            root.port_row->choose_port(start.port);
        root.show();
        exit_code = app->exec();
    }
    // The ports the window closed last are closed on their own threads.
    PortSession::await_closed_ports();
    return exit_code;
}
