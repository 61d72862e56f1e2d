#include "app/command_line.h"
#include "app/headless_full_read.h"
#include "app/headless_monitor.h"
#include "app/password_command.h"
#include "app/root_app.h"

#include <QApplication>
#include <QSettings>
#include <cstdio>

namespace {

void name_the_program()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    QCoreApplication::setApplicationName(QStringLiteral("tarvolen"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartUp start = parse_command_line(arguments);

    if (start.mode == StartUp::Mode::Window) {
        QApplication app(argc, argv);
        name_the_program();
        RootApp window;
        if (!start.port.isEmpty())
            window.choose_port(start.port);
        window.show();
        return app.exec();
    }

    QCoreApplication app(argc, argv);
    name_the_program();
    switch (start.mode) {
    case StartUp::Mode::Help:
        std::fputs(help_text().toLocal8Bit().constData(), stdout);
        return 0;
    case StartUp::Mode::Error:
        std::fprintf(stderr, "%s\nПодробнее: tarvolen --help\n", start.error.toLocal8Bit().constData());
        return 2;
    case StartUp::Mode::SetServicePassword: {
        QSettings settings;
        return set_service_password_from_stdin(settings);
    }
    case StartUp::Mode::Monitor:
        return run_headless_monitor(QCoreApplication::arguments());
    case StartUp::Mode::FullRead:
    case StartUp::Mode::Window:
        break;
    }
    return run_headless_full_read(QCoreApplication::arguments());
}
