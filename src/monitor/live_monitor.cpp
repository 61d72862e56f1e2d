#include "monitor/live_monitor.h"

#include "devices/device_map.h"
#include "devices/vortex_device.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

const char *const LiveMonitor::BUSY = "Порт занят непрерывным чтением";

namespace {

// The worker waits when this many of its samples have not yet reached the
// monitor's thread. A real line is far slower than any event loop; a line that
// answers at once (the in-process simulator) must not bury the loop in samples.
constexpr int SAMPLES_AHEAD = 8;

// What the driver holds while a worker has its link.
class HandedOverLink : public SerialLink {
public:
    void write_all(const QByteArray &) override { throw LinkError(LiveMonitor::BUSY); }
    QByteArray read_reply(int) override { throw LinkError(LiveMonitor::BUSY); }
    // Closing is for whoever holds the link once it is back.
    void close() override {}
};

// Passes everything to the link and remembers the port's failure.
class WatchedLink : public SerialLink {
public:
    explicit WatchedLink(std::shared_ptr<SerialLink> inner) : inner_(std::move(inner)) {}

    void write_all(const QByteArray &bytes) override
    {
        try {
            inner_->write_all(bytes);
        } catch (const LinkError &e) {
            failure = QString::fromUtf8(e.what());
            throw;
        }
    }
    QByteArray read_reply(int max_bytes) override
    {
        try {
            return inner_->read_reply(max_bytes);
        } catch (const LinkError &e) {
            failure = QString::fromUtf8(e.what());
            throw;
        }
    }
    void close() override { inner_->close(); }

    std::optional<QString> failure;

private:
    std::shared_ptr<SerialLink> inner_;
};

} // namespace

struct LiveMonitor::Run {
    std::shared_ptr<BaseDevice> driver;
    std::shared_ptr<SerialLink> link;   // the driver's, back into it when the run ends
    LogCallback log;                    // the driver's
    std::optional<QByteArray> address;  // the driver's
    DriverClass driver_class = DriverClass::Electromag;
    MonitorPlan plan;
    QThread *home = nullptr;            // the monitor's thread
    std::unique_ptr<QThread> thread;

    // Shared with the worker.
    QMutex mutex;
    QWaitCondition wake;
    bool stop = false;
    int on_the_way = 0;   // samples posted and not yet taken
};

// One exchange as the worker reports it: its sample (none when the port
// failed) and what the driver logged meanwhile.
struct LiveMonitor::Exchange {
    // What the driver logged of one request: what was sent, if anything, and what came back.
    struct LogLine {
        std::optional<QString> sent;
        QString received;
    };
    std::optional<LiveSample> sample;
    QList<LogLine> lines;
};

LiveMonitor::LiveMonitor(QObject *parent) : QObject(parent) {}

LiveMonitor::~LiveMonitor()
{
    if (!run_)
        return;
    stop();
    give_back();
}

bool LiveMonitor::start(std::shared_ptr<BaseDevice> driver, MonitorPlan plan)
{
    if (run_)
        return false;
    samples_.clear();
    missed_ = 0;
    silence_ = 0;

    run_ = new Run;
    run_->driver = driver;
    run_->link = driver->serial;
    run_->log = driver->log;
    run_->address = driver->address;
    run_->driver_class = dynamic_cast<VortexDevice *>(driver.get()) ? DriverClass::Vortex : DriverClass::Electromag;
    run_->plan = plan;
    run_->home = thread();
    driver->serial = std::make_shared<HandedOverLink>();

    Run *run = run_;
    run_->thread.reset(QThread::create([this, run] { work(this, *run); }));
    run_->link->move_to_thread(run_->thread.get());
    run_->thread->start();
    return true;
}

void LiveMonitor::stop()
{
    if (!run_)
        return;
    const QMutexLocker lock(&run_->mutex);
    run_->stop = true;
    run_->wake.wakeAll();
}

// Only the link, the plan and the stop flag (under its lock) are shared with
// the monitor's thread; the driver stays there.
void LiveMonitor::work(LiveMonitor *owner, Run &run)
{
    const auto watched = std::make_shared<WatchedLink>(run.link);
    QList<Exchange::LogLine> lines;
    const auto reader = make_driver(run.driver_class, nullptr, run.address, watched,
                                    [&lines](const std::optional<QString> &sent, const QString &received) {
                                        lines << Exchange::LogLine{sent, received};
                                    });
    // Sample times run on the steady clock from the wall clock's start, so a
    // clock set back during the run cannot put samples out of order.
    const qint64 wall_start = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer clock;
    clock.start();

    MonitorEnd how = MonitorEnd::Stopped;
    QString detail;
    int taken = 0;
    qint64 next_ms = 0;
    while (true) {
        {
            QMutexLocker lock(&run.mutex);
            while (!run.stop && next_ms > clock.elapsed())
                run.wake.wait(&run.mutex, QDeadlineTimer(next_ms - clock.elapsed()));
            while (!run.stop && run.on_the_way >= SAMPLES_AHEAD)
                run.wake.wait(&run.mutex);
            if (run.stop)
                break;
            ++run.on_the_way;
        }
        const qint64 started = clock.elapsed();
        lines.clear();
        const std::optional<LiveValues> values = reader->read_command_3();
        Exchange exchange{LiveSample{wall_start + clock.elapsed(), values}, lines};
        if (watched->failure) {
            exchange.sample.reset();
            how = MonitorEnd::LinkBroken;
            detail = *watched->failure;
        }
        QMetaObject::invokeMethod(owner, [owner, exchange] { owner->take(exchange); }, Qt::QueuedConnection);
        if (how == MonitorEnd::LinkBroken)
            break;
        if (run.plan.count && ++taken >= *run.plan.count) {
            how = MonitorEnd::Counted;
            break;
        }
        next_ms = run.plan.interval_ms ? started + *run.plan.interval_ms : clock.elapsed();
    }
    run.link->move_to_thread(run.home);
    QMetaObject::invokeMethod(owner, [owner, how, detail] { owner->finish(how, detail); }, Qt::QueuedConnection);
}

void LiveMonitor::take(const Exchange &exchange)
{
    if (!run_)
        return;
    {
        const QMutexLocker lock(&run_->mutex);
        --run_->on_the_way;
        run_->wake.wakeAll();
    }
    const bool answered = exchange.sample && exchange.sample->values;
    const bool silence_begins = exchange.sample && !answered && silence_ == 0;
    // Within a silence only its first sample's messages are passed on.
    const bool quiet = exchange.sample && !answered && silence_ > 0;
    QString reason;
    for (const Exchange::LogLine &line : exchange.lines) {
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
    give_back();
    emit ended(how, detail);
}

void LiveMonitor::give_back()
{
    run_->thread->wait();
    run_->driver->serial = run_->link;
    delete run_;
    run_ = nullptr;
}
