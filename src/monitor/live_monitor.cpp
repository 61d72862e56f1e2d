#include "monitor/live_monitor.h"

#include "devices/device_map.h"
#include "hart/forwarding_link.h"
#include "utils/console.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <chrono>

namespace {

// Samples wait when this many of them have not yet reached the monitor's
// thread. A real line is far slower than any event loop; a line that answers
// at once (the in-process simulator) must not bury the loop in samples.
constexpr int SAMPLES_AHEAD = 8;

} // namespace

// One exchange as the session's thread reports it: its sample (none when the
// port failed) and what the driver logged meanwhile.
struct LiveMonitor::Exchange {
    // What the driver logged of one request: what was sent, if anything, and
    // what came back; or a line that says a request is tried again, for
    // standard output only.
    struct LogLine {
        std::optional<QString> sent;
        QString received;
        bool retry = false;
    };
    const void *run = nullptr;   // the run it belongs to
    std::optional<LiveSample> sample;
    QList<LogLine> lines;
};

struct LiveMonitor::Run {
    // Passes everything to the session's link and remembers the port's failure.
    class WatchedLink : public ForwardingLink {
    public:
        explicit WatchedLink(HartLink &inner) : ForwardingLink(inner) {}

        void write_all(const QByteArray &bytes) override
        {
            watched([&] { ForwardingLink::write_all(bytes); });
        }
        LinkReply read_reply(int max_bytes) override
        {
            LinkReply reply;
            watched([&] { reply = ForwardingLink::read_reply(max_bytes); });
            return reply;
        }
        void pause(qint64 us) override
        {
            watched([&] { ForwardingLink::pause(us); });
        }
        void settle() override
        {
            watched([&] { ForwardingLink::settle(); });
        }
        // The session closes the port.
        void close() override {}

        std::optional<QString> failure;

    private:
        template <typename Work>
        void watched(const Work &work)
        {
            try {
                work();
            } catch (const LinkError &e) {
                failure = QString::fromUtf8(e.what());
                throw;
            }
        }
    };

    LiveMonitor *owner = nullptr;
    PortSession *session = nullptr;     // the driver's; the monitor holds the driver meanwhile
    LogCallback log;                    // the driver's
    std::optional<QByteArray> address;  // the driver's
    DriverClass driver_class;
    MonitorPlan plan;

    // The session's thread only.
    std::shared_ptr<WatchedLink> watched;
    std::unique_ptr<BaseDevice> reader;
    QList<Exchange::LogLine> lines;
    qint64 wall_start = 0;
    QElapsedTimer clock;
    int taken = 0;
    bool ended = false;

    // Shared with the monitor's thread, under the lock.
    QMutex mutex;
    bool stop = false;
    bool let_go = false;   // the monitor no longer listens to this run
    int on_the_way = 0;    // samples posted and not yet taken
    bool stalled = false;  // no sample handed in until one is taken

    // Calls `what` on the monitor's thread unless the monitor has let the run go.
    template <typename What>
    void tell(What what)
    {
        const QMutexLocker lock(&mutex);
        if (!let_go)
            QMetaObject::invokeMethod(owner, std::move(what), Qt::QueuedConnection);
    }
    // On the session's thread: the run is over.
    void end(MonitorEnd how, const QString &detail)
    {
        ended = true;
        reader.reset();
        tell([owner = owner, self = this, how, detail] {
            if (owner->run_.get() == self)
                owner->finish(how, detail);
        });
    }
};

LiveMonitor::LiveMonitor(QObject *parent) : QObject(parent) {}

LiveMonitor::~LiveMonitor()
{
    if (run_)
        let_go();
}

bool LiveMonitor::start(std::shared_ptr<BaseDevice> driver, MonitorPlan plan)
{
    PortSession *session = session_of(driver->serial.get());
    if (run_ || !session)
        return false;
    samples_.clear();
    missed_ = 0;
    silence_ = 0;

    run_ = std::make_shared<Run>();
    run_->owner = this;
    run_->session = session;
    run_->log = driver->log;
    run_->address = driver->address;
    run_->driver_class = driver->family();
    run_->plan = plan;
    driver_ = std::move(driver);
    hand_in(run_);
    return true;
}

void LiveMonitor::stop()
{
    if (!run_)
        return;
    {
        const QMutexLocker lock(&run_->mutex);
        run_->stop = true;
    }
    // Ends the run at once when it waits for its next sample.
    run_->session->post([run = run_](HartLink &) {
        if (!run->ended)
            run->end(MonitorEnd::Stopped, {});
    });
}

void LiveMonitor::hand_in(const std::shared_ptr<Run> &run)
{
    run->session->post([run](HartLink &link) { sample(run, link); });
}

// On the session's thread.
void LiveMonitor::sample(const std::shared_ptr<Run> &run, HartLink &link)
{
    if (run->ended)
        return;
    bool stopping = false;
    {
        const QMutexLocker lock(&run->mutex);
        if (run->let_go) {
            run->ended = true;
            run->reader.reset();
            return;
        }
        stopping = run->stop;
    }
    if (stopping) {
        run->end(MonitorEnd::Stopped, {});
        return;
    }
    if (!run->reader) {
        run->watched = std::make_shared<Run::WatchedLink>(link);
        run->reader = make_driver(run->driver_class, run->address, run->watched,
                                  [run = run.get()](const std::optional<QString> &sent, const QString &received) {
                                      run->lines << Exchange::LogLine{sent, received};
                                  });
        run->reader->on_retry = [run = run.get()](const QString &line) {
            run->lines << Exchange::LogLine{std::nullopt, line, true};
        };
        // Sample times run on the steady clock from the wall clock's start, so
        // a clock set back during the run cannot put samples out of order.
        run->wall_start = QDateTime::currentMSecsSinceEpoch();
        run->clock.start();
    }

    const qint64 started = run->clock.elapsed();
    run->lines.clear();
    const std::optional<LiveValues> values = run->reader->read_command_3();
    const std::optional<quint8> status = values ? run->reader->last_device_status() : std::nullopt;
    Exchange exchange{run.get(), LiveSample{run->wall_start + run->clock.elapsed(), values, status}, run->lines};
    const std::optional<QString> failure = run->watched->failure;
    if (failure)
        exchange.sample.reset();
    bool wait_for_taking = false;
    {
        const QMutexLocker lock(&run->mutex);
        if (++run->on_the_way >= SAMPLES_AHEAD)
            wait_for_taking = run->stalled = true;
    }
    run->tell([owner = run->owner, exchange] { owner->take(exchange); });
    if (failure) {
        run->end(MonitorEnd::LinkBroken, *failure);
        return;
    }
    if (run->plan.count && ++run->taken >= *run->plan.count) {
        run->end(MonitorEnd::Counted, {});
        return;
    }
    if (wait_for_taking)
        return;
    const qint64 wait_ms = run->plan.interval_ms ? started + *run->plan.interval_ms - run->clock.elapsed() : 0;
    if (wait_ms <= 0)
        hand_in(run);
    else
        QTimer::singleShot(std::chrono::milliseconds(wait_ms), Qt::PreciseTimer, [run] { hand_in(run); });
}

void LiveMonitor::take(const Exchange &exchange)
{
    if (!run_ || exchange.run != run_.get())
        return;
    bool resume = false;
    {
        const QMutexLocker lock(&run_->mutex);
        --run_->on_the_way;
        resume = std::exchange(run_->stalled, false);
    }
    if (resume && !run_->stop)
        hand_in(run_);
    const bool answered = exchange.sample && exchange.sample->values;
    const bool silence_begins = exchange.sample && !answered && silence_ == 0;
    // Within a silence only its first sample's messages are passed on.
    const bool quiet = exchange.sample && !answered && silence_ > 0;
    QString reason;
    for (const Exchange::LogLine &line : exchange.lines) {
        if (line.retry) {
            console_print(line.received);
            continue;
        }
        if (!line.sent && quiet)
            continue;
        if (!line.sent && reason.isEmpty())
            reason = line.received;
        if (run_->log)
            run_->log(line.sent, line.received);
    }
    if (!exchange.sample)
        return;
    samples_.append(*exchange.sample);
    if (answered) {
        if (silence_ > 0)
            emit silence_ended(silence_);
        silence_ = 0;
    } else {
        ++missed_;
        ++silence_;
        if (silence_begins)
            emit silence_began(reason);
    }
    emit sampled(samples_.size() - 1);
}

void LiveMonitor::finish(MonitorEnd how, const QString &detail)
{
    if (!run_)
        return;
    let_go();
    emit ended(how, detail);
}

void LiveMonitor::let_go()
{
    {
        const QMutexLocker lock(&run_->mutex);
        run_->let_go = true;
    }
    run_.reset();
    driver_.reset();
}
