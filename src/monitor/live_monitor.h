#pragma once

#include "devices/base_device.h"
#include "hart/port_session.h"
#include "monitor/sample_store.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// How a monitor's run samples.
struct MonitorPlan {
    // Time from the start of one sample to the start of the next; nothing: each
    // sample right after the last, as fast as the line allows.
    std::optional<int> interval_ms;
    // The run ends by itself after this many samples; nothing: when stopped.
    std::optional<int> count;
};

// Why a run ended.
enum class MonitorEnd { Stopped, Counted, LinkBroken };

// Reads the live values (command 3) over and over and keeps every sample. A
// run is a client of the port's session (the driver's link is the session's):
// each sample is one piece of work on the session's thread, handed in after
// the one before, so the screens' own transactions take their turns between
// two samples and nothing on the monitor's thread waits for the line. Samples
// and frames reach the monitor's thread through its event loop.
class LiveMonitor : public QObject {
    Q_OBJECT
public:
    explicit LiveMonitor(QObject *parent = nullptr);
    // Ends a run and waits for the sample under way (at most one exchange).
    ~LiveMonitor() override;

    // Starts a run on the driver's instrument; the samples of the run before
    // are dropped. False, and nothing happens, while a run is on or when the
    // driver's link is not a port session's.
    bool start(std::shared_ptr<BaseDevice> driver, MonitorPlan plan);
    // Asks the run to end: at once between two samples, else once the exchange
    // under way is over. `ended` follows.
    void stop();
    bool running() const { return run_ != nullptr; }

    const SampleStore &samples() const { return samples_; }
    // Samples of this run without a reply.
    int missed() const { return missed_; }

signals:
    // The sample `index` has been added to the store.
    void sampled(int index);
    // A sample without a reply after one with (or at the start): the first of
    // a silence; `reason` is the driver's message for it. The frames and the
    // driver's messages go to the driver's log as usual, except that within a
    // silence only its first sample's messages do.
    void silence_began(const QString &reason);
    // A reply after `missed` samples without one.
    void silence_ended(int missed);
    // The run is over. For LinkBroken,
    // `detail` is the port's error; the exchange that failed gives no sample.
    void ended(MonitorEnd how, const QString &detail);

private:
    struct Run;
    struct Exchange;
    // One sample on the session's thread; it hands in the next.
    static void sample(const std::shared_ptr<Run> &run, HartLink &link);
    static void hand_in(const std::shared_ptr<Run> &run);
    void take(const Exchange &exchange);
    void finish(MonitorEnd how, const QString &detail);
    // Lets the run go: waits for the sample under way, after which the
    // session's thread calls nothing of this monitor's any more.
    void let_go();

    std::shared_ptr<Run> run_;
    std::shared_ptr<BaseDevice> driver_;   // holds the port's session while a run is on
    SampleStore samples_;
    int missed_ = 0;
    int silence_ = 0;   // samples without a reply since the last reply
};
