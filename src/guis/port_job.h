#pragma once

#include <exception>
#include <functional>

class BaseDevice;
class QObject;

// A handler's driver calls, run as one job on the port's session of
// `device` (hart/port_session.h): `work` on the port's thread in its plain order,
// then `done` back on the GUI thread, told what `work` threw (nothing when
// it ran to its end), unless `context` is gone by then. The handler returns
// at once; the wait cursor shows until the job has ended. What `work` tells
// the window meanwhile goes through sinks made for any thread (a log pane's
// sink(), the drivers' callbacks the screens set), and arrives before `done`.
// A driver on a link without a session (the blocks' tests' plain simulator
// link) runs both here and now, as one handler. The driver lives until the
// job has ended.
//
// `work` reads no widget: the handler reads what it needs before, and
// `done` shows the results.
void start_job(QObject *context, BaseDevice &device, std::function<void()> work,
               std::function<void(std::exception_ptr error)> done);

// The same when `done` need not know how `work` ended: it runs only when
// `work` ran to its end, when given. A cancel ends the job quietly (the operation that
// was cancelled says so); an error `work` let out, which a block's work
// guards against, goes to the console.
void start_job(QObject *context, BaseDevice &device, std::function<void()> work,
               std::function<void()> done = {});
