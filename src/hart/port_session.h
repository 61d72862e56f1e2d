#pragma once

#include "hart/hart_link.h"
#include "hart/link_opener.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

// Thrown by a session's link at the first transaction after the user has
// cancelled the operation under way, or once the session is closed while one
// runs. It is not a std::exception on purpose: the guards that turn a failed
// step into a log line and go on (they catch std::exception) let it pass, so
// it ends the whole operation. Only the code that began the operation catches
// it, and says there what was done and what was not.
struct OperationCancelled {};

// One open port and the thread that alone touches its link. Work reaches the
// link only through the session, one piece at a time in the order handed in:
// - job() hands the thread a handler's work (its driver calls in their plain
//   order) and returns at once; what the work tells the window comes back as
//   queued calls (utils/main_thread.h), and its end as one more;
// - the drivers hold the session's link(): a transaction asked for on the
//   session's thread (inside a job) is carried out at once; asked for on
//   another thread, it is handed over and that thread waits for it;
// - post() hands a piece of work to the thread and returns at once (the
//   continuous reading samples this way, its results come back as signals);
// - a long operation (Operation) shows its progress and can be cancelled
//   between two transactions, never inside one.
// The session is made and used on the application's main thread. Closing it
// (and destroying it, which closes it) never waits: the work under way ends
// on the session's thread, the port is closed there, and the thread ends and
// deletes itself; the application does not quit before it has.
class PortSession : public QObject, public std::enable_shared_from_this<PortSession> {
    Q_OBJECT
public:
    // Opens the port on the session's own thread with `open`; throws what
    // `open` throws. The calling thread waits as for a transaction.
    static std::shared_ptr<PortSession> open(const QString &port, const LinkOpener &open);
    // Opens the port on a new session's thread with `open` and returns at
    // once; `done` then runs on this thread with the session, or with
    // nothing and what `open` threw.
    using Opened = std::function<void(std::shared_ptr<PortSession> session, std::exception_ptr error)>;
    static void open_later(const QString &port, LinkOpener open, Opened done);
    ~PortSession() override;

    PortSession(const PortSession &) = delete;
    PortSession &operator=(const PortSession &) = delete;

    const QString &port() const { return port_; }
    // The port's link's, as it was opened.
    hart::RetryLimits retry_limits() const { return limits_; }
    // The link the drivers hold; it keeps the session alive.
    std::shared_ptr<HartLink> link();

    // Runs `work` with the port's link on the session's thread after the work
    // handed in before, and waits for it; what it throws is thrown here. On
    // the session's thread itself it runs at once. Throws LinkError once the
    // session is closed (OperationCancelled when an operation is under way).
    void run(const std::function<void(HartLink &)> &work);
    // Hands `work` to the session's thread after the work handed in before
    // and returns at once; the port is busy from now until `done` has run
    // back on this thread, told what `work` threw (nothing when it ran to its
    // end; LinkError, or OperationCancelled within an operation, when the
    // session was closed before it began). `done` always runs, unless the
    // application is gone; the session lives until it has.
    void job(std::function<void()> work, std::function<void(std::exception_ptr error)> done);
    // Hands `work` to the session's thread and returns at once. Dropped once
    // the session is closed; the link is closed then.
    void post(std::function<void(HartLink &)> work);

    // Waits until every session's thread has ended: for the program's end,
    // once every session is closed and nothing runs on the main thread any
    // more (the window's event loop does not even return before that).
    static void await_closed_ports();

    // Cancels the operation under way and closes the session once the jobs
    // handed in before have ended (a meter's return to the measured current
    // as the window closes); returns at once.
    void close_after_work();

    // Lets the work under way end on the session's thread and returns at
    // once; what waits behind it fails (a job's `done` is told), the port is
    // closed on its thread and the thread ends. Repeats do nothing.
    void close();

    // A long operation on the port: connect, a screen's read sequence, a full
    // read, a configuration's save, comparison or restore. While it lasts the
    // session is busy; cancel() makes its next transaction throw
    // OperationCancelled. Made and destroyed on the session's owner thread;
    // one at a time. Its steps may be told from the session's thread.
    class Operation {
    public:
        Operation(PortSession &session, const QString &title, int steps);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

        // `done` of the steps are done; `text` says what runs now.
        void step(int done, const QString &text);
        bool cancelled() const;

    private:
        std::shared_ptr<PortSession> session_;   // kept open while the operation lasts
        int steps_;
    };

    // Within its scope a cancel waits: transactions that belong together
    // (a range unit and the range in it) are not parted.
    class Uninterrupted {
    public:
        explicit Uninterrupted(PortSession &session) : session_(session) { ++session_.uninterrupted_; }
        ~Uninterrupted() { --session_.uninterrupted_; }
        Uninterrupted(const Uninterrupted &) = delete;
        Uninterrupted &operator=(const Uninterrupted &) = delete;

    private:
        PortSession &session_;
    };

    // Whether the next transaction ends the operation under way.
    bool cancelling() const { return operations_ > 0 && uninterrupted_ == 0 && cancel_requested_; }
    // Throws OperationCancelled for a transaction a cancel keeps from going
    // out, and counts it.
    [[noreturn]] void refuse_cancelled();
    // How many transactions a cancel has kept from going out so far: a job
    // that ran while the count stood still was not cut short.
    int refused_transactions() const { return refused_; }

    // Whether an operation runs, a job waits or runs, or a transaction is
    // under way.
    bool busy() const { return operations_ > 0 || exchanges_ > 0 || jobs_ > 0; }
    bool in_operation() const { return operations_ > 0; }
    // Asks the operation under way to end before its next transaction.
    void cancel();
    bool cancel_requested() const { return cancel_requested_; }

signals:
    // The port became busy, or free again: an operation or a screen's handler
    // has begun, or everything the window started on the port has ended.
    // "Free" is said once control is back in the event loop, so a handler's
    // several transactions make one busy stretch.
    void busy_changed(bool busy);
    // An operation began (`steps` of them, none done), or went on.
    void progress(const QString &title, int done, int steps, const QString &text);

private:
    struct Thread;
    explicit PortSession(QString port);
    void exchange_began();
    void exchange_ended();
    void say_busy();
    void maybe_free();
    // The error a piece of work gets once the session is closed.
    std::exception_ptr closed_error();

    QString port_;
    std::shared_ptr<Thread> thread_;    // what the work on the session's thread uses; it outlives the session
    std::weak_ptr<HartLink> link_;      // the drivers' link, while any driver holds it
    hart::RetryLimits limits_;          // set on opening, before anyone reads it
    std::atomic<int> operations_{0};
    std::atomic<int> uninterrupted_{0};
    std::atomic<bool> cancel_requested_{false};
    std::atomic<int> refused_{0};
    int exchanges_ = 0;                 // owner thread only
    int jobs_ = 0;                      // owner thread only
    QString title_;
    bool said_busy_ = false;
};

// The session whose link this is; nothing for any other link.
PortSession *session_of(const HartLink *link);
