#pragma once

#include "utils/handler_scope.h"

#include <QApplication>
#include <QCursor>

// The busy cursor (an arrow with a wait sign) for the length of a handler
// that talks to the instrument: the window still answers meanwhile, the port
// is busy. Guards nest: the cursor comes back when the outermost ends, which
// is also a handler of its own (handler_scope.h). A handler that runs as a
// job on its port (port_job.h) shows the cursor until its job has ended.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    HandlerScope handler_;
};
