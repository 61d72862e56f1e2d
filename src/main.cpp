#include "headless/command_line.h"
#include "headless/exit_status.h"
#include "headless/headless_config.h"
#include "headless/headless_full_read.h"
#include "headless/headless_monitor.h"
#include "headless/password_command.h"
#include "app/qt_translations.h"
#include "app/root_app.h"
#include "app/window_application.h"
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
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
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

    // The mode decides which application object is made; the command line is
    // read once more after Qt's Russian texts are loaded, so that its
    // messages are in Russian too.
    const bool window = parse_command_line(arguments).mode == StartUp::Mode::Window;
    std::unique_ptr<QCoreApplication> app;
    if (window)
        app = open_window_application(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    name_the_program();
    install_qt_translations(*app);
    const StartUp start = parse_command_line(arguments);

    switch (start.mode) {
    case StartUp::Mode::Window: {
        RootApp root;
        if (!start.port.isEmpty())
            root.choose_port(start.port);
        root.show();
        return app->exec();
    }
    case StartUp::Mode::Help:
        print_utf8(stdout, help_text());
        return EXIT_DONE;
    case StartUp::Mode::Error:
        print_utf8(stderr, QStringLiteral("tarvolen: %1\nПодробнее: tarvolen --help\n").arg(start.error));
        return EXIT_WRONG_USAGE;
    case StartUp::Mode::SetServicePassword: {
        QSettings settings;
        return set_service_password_from_stdin(settings);
    }
    case StartUp::Mode::Monitor:
        return run_headless_monitor(QCoreApplication::arguments());
    case StartUp::Mode::Config:
        return run_headless_config(QCoreApplication::arguments(), [](bool from_stdin) {
            QSettings settings;
            return service_level_refusal(settings, from_stdin);
        });
    case StartUp::Mode::FullRead:
        break;
    }
    return run_headless_full_read(QCoreApplication::arguments());
}
