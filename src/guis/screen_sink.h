#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class LogPane;

// Where a handler tells what it did: lines for the screen's log and changes
// of its block's widgets. Each is made on the GUI thread, in the order told:
// at once when told there, as a queued call when told from the port's
// thread (a handler's job, port_job.h), and dropped once the log (or the
// block) is gone. Made on the GUI thread; a job's work holds a copy.
class ScreenSink {
public:
    // Lines for `log`; widget changes while `block` lives (nothing: while the
    // log lives). Any handler's log pane is one.
    ScreenSink(LogPane *log, QObject *block = nullptr);

    // A line for the log.
    void say(const QString &line) const;
    // A change of the block's widgets; it reads nothing the work holds by
    // reference, only what it was given by value.
    void show(std::function<void()> change) const;
private:
    QPointer<LogPane> log_;
    QPointer<QObject> block_;
    bool block_given_ = false;
};
