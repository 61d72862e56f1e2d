#include "hart/port_session.h"

#include "utils/handler_scope.h"
#include "utils/main_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QEventLoopLocker>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <exception>

namespace {

const char *const CLOSED = "Порт закрыт";

// One piece of work handed to the session's thread, and the wait for it.
// The GUI thread waits in an event loop of its own, which the worker ends
// when the work is done; any other thread, and the GUI thread once the
// application is quitting (its event loops no longer run), waits on the
// condition.
class Handover {
public:
    void finish(std::exception_ptr error)
    {
        const QMutexLocker lock(&mutex_);
        error_ = std::move(error);
        done_ = true;
        done_changed_.wakeAll();
        if (loop_)
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
    }

    void wait()
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            QEventLoop loop;
            {
                const QMutexLocker lock(&mutex_);
                if (!done_)
                    loop_ = &loop;
            }
            if (loop_)
                loop.exec();
            const QMutexLocker lock(&mutex_);
            loop_ = nullptr;
        }
        QMutexLocker lock(&mutex_);
        while (!done_)
            done_changed_.wait(&mutex_);
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    QMutex mutex_;
    QWaitCondition done_changed_;
    bool done_ = false;
    std::exception_ptr error_;
    QEventLoop *loop_ = nullptr;
};

// The link the drivers hold. A request is kept until its reply is asked for;
// then both go to the session's thread as one piece of work, so nothing else
// the session runs comes between a request and its reply.
class SessionLink : public HartLink {
public:
    explicit SessionLink(std::shared_ptr<PortSession> session) : session_(std::move(session)) {}

    void write_all(const QByteArray &bytes) override
    {
        if (session_->cancelling())
            session_->refuse_cancelled();
        request_ = bytes;
    }

    LinkReply read_reply(int max_bytes) override
    {
        const QByteArray request = std::exchange(request_, QByteArray());
        LinkReply reply;
        bool written = false;
        try {
            session_->run([&](HartLink &link) {
                link.set_request_repeat(repeat_);
                link.write_all(request);
                written = true;
                reply = link.read_reply(max_bytes);
            });
        } catch (const LinkError &e) {
            // The request is written here, so a failed write is said as such.
            if (!written)
                throw RequestNotSent(e.what());
            throw;
        }
        return reply;
    }

    void pause(qint64 us) override
    {
        if (session_->cancelling())
            session_->refuse_cancelled();
        session_->run([us](HartLink &link) { link.pause(us); });
    }

    void settle() override
    {
        if (session_->cancelling())
            session_->refuse_cancelled();
        session_->run([](HartLink &link) { link.settle(); });
    }

    hart::RetryLimits retry_limits() const override { return session_->retry_limits(); }
    void set_request_repeat(hart::Repeat repeat) override { repeat_ = repeat; }

    // The session closes the port; the drivers never do.
    void close() override {}

    PortSession *session() const { return session_.get(); }

private:
    std::shared_ptr<PortSession> session_;
    QByteArray request_;
    hart::Repeat repeat_ = hart::Repeat::Once;
};

// Lives on the session's thread: work runs in its events. While it lives
// the application does not quit, so a port closed as the window closes is
// closed before the program ends.
class Worker : public QObject {
    QEventLoopLocker keep_running_;
};

// The session threads still running, for the program's end.
struct RunningThreads {
    QMutex mutex;
    QWaitCondition ended;
    int count = 0;
};

RunningThreads &running_threads();

// Waits until no session thread runs, at most until `deadline`; whether none does.
bool wait_for_threads(RunningThreads &threads, QDeadlineTimer deadline)
{
    QMutexLocker lock(&threads.mutex);
    while (threads.count > 0)
        if (!threads.ended.wait(&threads.mutex, deadline))
            return false;
    return true;
}

// As the application goes, a port still being closed on its thread is let
// finish first (10 s at most), before what the port uses goes with it.
void finish_closing_ports()
{
    main_thread_done();
    wait_for_threads(running_threads(), QDeadlineTimer(10000));
}

RunningThreads &running_threads()
{
    static RunningThreads threads;
    static const bool finished_at_exit = (qAddPostRoutine(finish_closing_ports), true);
    Q_UNUSED(finished_at_exit);
    return threads;
}

// A session's thread: its events until the port is closed, then the worker
// goes and the thread is counted out. It deletes itself.
class SessionThread : public QThread {
public:
    explicit SessionThread(QObject *worker) : worker_(worker)
    {
        const QMutexLocker lock(&running_threads().mutex);
        ++running_threads().count;
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }

private:
    void run() override
    {
        exec();
        delete worker_;
        RunningThreads &threads = running_threads();
        const QMutexLocker lock(&threads.mutex);
        --threads.count;
        threads.ended.wakeAll();
    }

    QObject *worker_;
};

} // namespace

// What the work on the session's thread uses. The work holds it, not the
// session, so the session may be gone while its port is being closed.
struct PortSession::Thread {
    QObject *worker = new Worker;
    QThread *thread = new SessionThread(worker);
    std::shared_ptr<HartLink> real;   // used on the thread only
    std::atomic<bool> closed{false};

    bool current() const { return QThread::currentThread() == thread; }
};

PortSession::PortSession(QString port) : port_(std::move(port)), thread_(std::make_shared<Thread>())
{
    QThread *thread = thread_->thread;
    thread->setObjectName(QStringLiteral("port %1").arg(port_));
    thread_->worker->moveToThread(thread);
    thread->start();
}

std::shared_ptr<PortSession> PortSession::open(const QString &port, const LinkOpener &open)
{
    std::shared_ptr<PortSession> session(new PortSession(port));
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        session->thread_->worker,
        [thread = session->thread_, port, &open, &limits = session->limits_, handover] {
            try {
                thread->real = open(port);
                limits = thread->real->retry_limits();
                handover->finish(nullptr);
            } catch (...) {
                handover->finish(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    handover->wait();
    return session;
}

void PortSession::open_later(const QString &port, LinkOpener open, Opened done)
{
    std::shared_ptr<PortSession> session(new PortSession(port));
    QMetaObject::invokeMethod(
        session->thread_->worker,
        [session, open = std::move(open), done = std::move(done)]() mutable {
            std::exception_ptr error;
            try {
                session->thread_->real = open(session->port_);
                session->limits_ = session->thread_->real->retry_limits();
            } catch (...) {
                error = std::current_exception();
            }
            // Back on the opener's thread, where the session is let go when the port did not open.
            queue_on_main_thread([session = std::move(session), done = std::move(done), error]() mutable {
                done(error ? nullptr : std::move(session), error);
            });
        },
        Qt::QueuedConnection);
}

PortSession::~PortSession()
{
    close();
}

void PortSession::await_closed_ports()
{
    main_thread_done();
    wait_for_threads(running_threads(), QDeadlineTimer(QDeadlineTimer::Forever));
}

std::shared_ptr<HartLink> PortSession::link()
{
    std::shared_ptr<HartLink> link = link_.lock();
    if (!link) {
        link = std::make_shared<SessionLink>(shared_from_this());
        link_ = link;
    }
    return link;
}

std::exception_ptr PortSession::closed_error()
{
    if (!in_operation())
        return std::make_exception_ptr(LinkError(CLOSED));
    ++refused_;
    return std::make_exception_ptr(OperationCancelled{});
}

void PortSession::refuse_cancelled()
{
    ++refused_;
    throw OperationCancelled{};
}

void PortSession::run(const std::function<void(HartLink &)> &work)
{
    if (thread_->current()) {
        // Inside a job: the transaction under way when the session was
        // closed ends; the next ones fail.
        if (thread_->closed || !thread_->real)
            std::rethrow_exception(closed_error());
        work(*thread_->real);
        return;
    }
    if (thread_->closed)
        std::rethrow_exception(closed_error());
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        thread_->worker,
        [thread = thread_, &work, handover] {
            try {
                // Once closed, only the transaction under way is finished.
                if (thread->closed || !thread->real)
                    throw LinkError(CLOSED);
                work(*thread->real);
                handover->finish(nullptr);
            } catch (...) {
                handover->finish(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    exchange_began();
    try {
        handover->wait();
    } catch (const LinkError &) {
        exchange_ended();
        if (thread_->closed && in_operation())
            refuse_cancelled();
        throw;
    } catch (...) {
        exchange_ended();
        throw;
    }
    exchange_ended();
}

void PortSession::job(std::function<void()> work, std::function<void(std::exception_ptr error)> done)
{
    ++jobs_;
    say_busy();
    // The session lives until `done` has run; the work and its results are
    // let go there, on this thread.
    // `done` is a part of the handler that handed the job in.
    const quint64 handler = HandlerScope::current();
    auto end = [self = shared_from_this(), done = std::move(done), handler](std::function<void()> work,
                                                                             std::exception_ptr error) mutable {
        const HandlerScope scope(handler);
        queue_on_main_thread([self = std::move(self), done = std::move(done), work = std::move(work), error] {
            --self->jobs_;
            done(error);
            self->maybe_free();
        });
    };
    if (thread_->closed) {
        end(std::move(work), closed_error());
        return;
    }
    QMetaObject::invokeMethod(
        thread_->worker,
        // `end` keeps the session alive while the work runs.
        [this, thread = thread_, work = std::move(work), end = std::move(end), handler]() mutable {
            std::exception_ptr error;
            if (thread->closed || !thread->real) {
                error = closed_error();
            } else {
                const HandlerScope scope(handler);
                try {
                    work();
                } catch (...) {
                    error = std::current_exception();
                }
            }
            end(std::move(work), error);
        },
        Qt::QueuedConnection);
}

void PortSession::post(std::function<void(HartLink &)> work)
{
    if (thread_->closed)
        return;
    QMetaObject::invokeMethod(
        thread_->worker,
        [thread = thread_, work = std::move(work)] {
            if (!thread->closed && thread->real)
                work(*thread->real);
        },
        Qt::QueuedConnection);
}

void PortSession::close_after_work()
{
    cancel();
    job([] {}, [self = shared_from_this()](std::exception_ptr) { self->close(); });
}

void PortSession::close()
{
    if (thread_->closed.exchange(true))
        return;
    // The work under way ends first; what waits behind it fails at once. The
    // port is closed and given up on its own thread, where it was opened.
    QMetaObject::invokeMethod(
        thread_->worker,
        [thread = thread_] {
            if (thread->real) {
                try {
                    thread->real->close();
                } catch (const std::exception &) {
                    // The port is given up either way.
                }
                thread->real.reset();
            }
            thread->thread->quit();
        },
        Qt::QueuedConnection);
}

void PortSession::say_busy()
{
    if (!said_busy_) {
        said_busy_ = true;
        emit busy_changed(true);
    }
}

void PortSession::exchange_began()
{
    if (!on_main_thread_now())
        return;
    ++exchanges_;
    say_busy();
}

void PortSession::exchange_ended()
{
    if (!on_main_thread_now())
        return;
    --exchanges_;
    maybe_free();
}

// Said from the event loop, so that the transactions of one handler, with
// nothing but the handler's own code between them, make one busy stretch.
void PortSession::maybe_free()
{
    // Work still waiting as the application goes is let go unsaid.
    if (QCoreApplication::closingDown())
        return;
    QTimer::singleShot(0, this, [this] {
        if (said_busy_ && !busy()) {
            said_busy_ = false;
            emit busy_changed(false);
        }
    });
}

void PortSession::cancel()
{
    if (operations_ > 0)
        cancel_requested_ = true;
}

PortSession::Operation::Operation(PortSession &session, const QString &title, int steps)
    : session_(session.shared_from_this()), steps_(steps)
{
    if (session_->operations_++ == 0) {
        session_->title_ = title;
        session_->cancel_requested_ = false;
    }
    session_->say_busy();
    emit session_->progress(session_->title_, 0, steps_, QString());
}

PortSession::Operation::~Operation()
{
    if (--session_->operations_ == 0)
        session_->cancel_requested_ = false;
    session_->maybe_free();
}

// Told from the port's thread, the step waits until the window has shown
// it: the bar never shows a step the operation has long passed, and a cancel
// clicked at a step keeps that step's transactions from going out.
void PortSession::Operation::step(int done, const QString &text)
{
    wait_on_main_thread([this, done, &text] { emit session_->progress(session_->title_, done, steps_, text); });
}

bool PortSession::Operation::cancelled() const
{
    return session_->cancel_requested_;
}

PortSession *session_of(const HartLink *link)
{
    const auto *own = dynamic_cast<const SessionLink *>(link);
    return own ? own->session() : nullptr;
}
