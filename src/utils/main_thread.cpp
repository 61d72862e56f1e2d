#include "utils/main_thread.h"

#include "utils/handler_scope.h"

#include <QCoreApplication>
#include <QThread>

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
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [call = std::move(call), handler = HandlerScope::current()] {
            const HandlerScope scope(handler);
            call();
        },
        Qt::QueuedConnection);
}
