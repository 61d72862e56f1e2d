#include "utils/main_thread.h"

#include "utils/handler_scope.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace {

std::atomic<bool> main_thread_is_done{false};

} // namespace

bool on_main_thread_now()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void on_main_thread(std::function<void()> call)
{
    if (on_main_thread_now())
        call();
    else
        queue_on_main_thread(std::move(call));
}

void queue_on_main_thread(std::function<void()> call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(
        app,
        [call = std::move(call), handler = HandlerScope::current()] {
            const HandlerScope scope(handler);
            call();
        },
        Qt::QueuedConnection);
}

void wait_on_main_thread(const std::function<void()> &call)
{
    if (on_main_thread_now()) {
        call();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return;
    if (main_thread_is_done) {
        queue_on_main_thread(call);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [&call, handler = HandlerScope::current()] {
            const HandlerScope scope(handler);
            call();
        },
        Qt::BlockingQueuedConnection);
}

void main_thread_done()
{
    main_thread_is_done = true;
}
