#include "hart/port_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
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
            throw OperationCancelled{};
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
            throw OperationCancelled{};
        session_->run([us](HartLink &link) { link.pause(us); });
    }

    void settle() override
    {
        if (session_->cancelling())
            throw OperationCancelled{};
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

} // namespace

PortSession::PortSession(QString port) : port_(std::move(port)), thread_(new QThread), worker_(new QObject)
{
    thread_->setObjectName(QStringLiteral("port %1").arg(port_));
    worker_->moveToThread(thread_);
    thread_->start();
}

std::shared_ptr<PortSession> PortSession::open(const QString &port, const LinkOpener &open)
{
    std::shared_ptr<PortSession> session(new PortSession(port));
    auto handover = std::make_shared<Handover>();
    PortSession *raw = session.get();
    QMetaObject::invokeMethod(
        raw->worker_,
        [raw, &open, handover] {
            try {
                raw->real_ = open(raw->port_);
                raw->limits_ = raw->real_->retry_limits();
                handover->finish(nullptr);
            } catch (...) {
                handover->finish(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    handover->wait();
    return session;
}

PortSession::~PortSession()
{
    close();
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

void PortSession::run(const std::function<void(HartLink &)> &work)
{
    if (QThread::currentThread() == thread_) {
        work(*real_);
        return;
    }
    if (closed_) {
        if (in_operation())
            throw OperationCancelled{};
        throw LinkError(CLOSED);
    }
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        worker_,
        [this, &work, handover] {
            try {
                // Once closed, only the transaction under way is finished.
                if (closed_ || !real_)
                    throw LinkError(CLOSED);
                work(*real_);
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
        if (closed_ && in_operation())
            throw OperationCancelled{};
        throw;
    } catch (...) {
        exchange_ended();
        throw;
    }
    exchange_ended();
}

void PortSession::post(std::function<void(HartLink &)> work)
{
    if (closed_)
        return;
    QMetaObject::invokeMethod(
        worker_,
        [this, work = std::move(work)] {
            if (!closed_ && real_)
                work(*real_);
        },
        Qt::QueuedConnection);
}

void PortSession::close()
{
    if (closed_.exchange(true))
        return;
    if (QCoreApplication::instance()) {
        // The work under way ends first; what waits behind it fails at once.
        // The port is closed and given up on its own thread, where it was
        // opened.
        QMetaObject::invokeMethod(
            worker_,
            [this] {
                if (real_) {
                    try {
                        real_->close();
                    } catch (const std::exception &) {
                        // The port is given up either way.
                    }
                    real_.reset();
                }
                thread_->quit();
            },
            Qt::QueuedConnection);
        thread_->wait();
    } else {
        // Once the application is gone its threads get no more events: the
        // session's thread is stopped as it is and the port given up here.
        thread_->quit();
        thread_->wait();
        real_.reset();
    }
    delete worker_;
    delete thread_;
    worker_ = nullptr;
    thread_ = nullptr;
}

void PortSession::exchange_began()
{
    ++exchanges_;
    if (!said_busy_) {
        said_busy_ = true;
        emit busy_changed(true);
    }
}

void PortSession::exchange_ended()
{
    --exchanges_;
    maybe_free();
}

// Said from the event loop, so that the transactions of one handler, with
// nothing but the handler's own code between them, make one busy stretch.
void PortSession::maybe_free()
{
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
    if (!session_->said_busy_) {
        session_->said_busy_ = true;
        emit session_->busy_changed(true);
    }
    emit session_->progress(session_->title_, 0, steps_, QString());
}

PortSession::Operation::~Operation()
{
    if (--session_->operations_ == 0)
        session_->cancel_requested_ = false;
    session_->maybe_free();
}

void PortSession::Operation::step(int done, const QString &text)
{
    emit session_->progress(session_->title_, done, steps_, text);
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
