/*
 * Runs a screen handler's driver work and reports back, by one of two routes chosen by whether the
 * driver's serial link has a session. With a session the work is queued as a job and the call
 * returns; without one it runs in place. Both routes end in the same finish step, and the second
 * overload is a thin layer on the first that sorts errors from success.
 */
#include "guis/port_job.h"

#include "devices/base_device.h"
#include "hart/port_session.h"
#include "utils/console.h"
#include "utils/error_text.h"
#include "utils/handler_scope.h"

#include <QApplication>
#include <QPointer>

void start_job(QObject *context, BaseDevice &device, std::function<void()> work,
               std::function<void(std::exception_ptr error)> done)
{
    const HandlerScope handler;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Qt stacks override cursors, so the one pushed above needs exactly one restore, done even
    // when the context is already gone; only the callback is skipped then.
    auto finish = [context = QPointer<QObject>(context), done = std::move(done)](std::exception_ptr error) {
        QApplication::restoreOverrideCursor();
        if (context)
            done(error);
    };
    PortSession *session = session_of(device.serial.get());
    if (!session) {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Outside the try, so that an exception thrown by done isn't caught and handed to done a
        // second time.
        finish(error);
        return;
    }
    // The job's copy of the shared pointer keeps the driver alive until the job is dropped, even
    // if its screen closes first.
    session->job([work = std::move(work), kept = device.weak_from_this().lock()] { work(); }, std::move(finish));
}

void start_job(QObject *context, BaseDevice &device, std::function<void()> work, std::function<void()> done)
{
    start_job(context, device, std::move(work), [done = std::move(done)](std::exception_ptr error) {
        if (!error) {
            if (done)
                done();
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const OperationCancelled &) {
            // The operation that was cancelled says so.
        } catch (const std::exception &e) {
            console_print(QStringLiteral("❌ %1").arg(error_text(e)));
        }
    });
}
