#include "headless/stop_signal.h"

#include <QCoreApplication>
#include <QMetaObject>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::function<void()> &stop_handler()
{
    static std::function<void()> handler;
    return handler;
}

void call_handler()
{
    if (stop_handler())
        stop_handler()();
}

#ifdef Q_OS_WIN

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), call_handler, Qt::QueuedConnection);
    return TRUE;
}

void install()
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

#else

// A signal handler may do little: it writes one byte into a pipe whose other
// end the event loop watches.
int signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

void install()
{
    if (::pipe(signal_pipe) != 0)
        return;
    for (const int fd : signal_pipe)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        call_handler();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

#endif

} // namespace

void call_on_stop_signal(std::function<void()> handler)
{
    const bool first = !stop_handler();
    stop_handler() = std::move(handler);
    if (first)
        install();
}
