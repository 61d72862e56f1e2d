#include "app/window_application.h"

#include "headless/exit_status.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <cstdlib>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QList<HeldMessage> &held_messages()
{
    static QList<HeldMessage> messages;
    return messages;
}

void print_held_messages()
{
    for (const HeldMessage &m : held_messages()) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        std::fprintf(stderr, "%s\n", qFormatLogMessage(m.type, context, m.text).toUtf8().constData());
    }
    held_messages().clear();
}

void hold_startup_message(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    held_messages().append({type, QByteArray(context.category), text});
    if (type != QtFatalMsg)
        return;
    // Qt cannot go on: no display to connect to, a platform plugin missing or
    // broken. What Qt said of it follows the program's own line.
    std::fputs("tarvolen: окно не открыть: графическая система Qt не запустилась (причина — в сообщении Qt "
               "ниже); без окна работает, например, полное чтение: tarvolen --port ПОРТ --full-read\n"
               "Сообщение Qt:\n",
               stderr);
    print_held_messages();
    std::fflush(stderr);
    std::_Exit(EXIT_FAILED);
}

} // namespace

std::unique_ptr<QApplication> open_window_application(int &argc, char **argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(hold_startup_message);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    print_held_messages();
    return app;
}
