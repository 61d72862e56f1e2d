#pragma once

#include "devices/base_device.h"
#include "monitor/sample_store.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QThread;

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

// Reads the live values (command 3) over and over on a worker thread and keeps
// every sample. A run takes the driver's link for its whole length: the link
// goes to the worker's thread, the driver holds a stand-in that refuses every
// exchange meanwhile ("Порт занят непрерывным чтением"), and when the run has
// ended the link is back on the monitor's thread and in the driver. So one
// thread at a time uses the link, and nothing on the monitor's thread waits for
// the line. Samples and frames reach the monitor's thread through its event loop.
class LiveMonitor : public QObject {
    Q_OBJECT
public:
    explicit LiveMonitor(QObject *parent = nullptr);
    // Ends a run and waits for its worker (at most one exchange); the link is
    // back in the driver when it returns.
    ~LiveMonitor() override;

    // Starts a run on the driver's instrument; the samples of the run before
    // are dropped. False, and nothing happens, while a run is on.
    bool start(std::shared_ptr<BaseDevice> driver, MonitorPlan plan);
    // Asks the run to end: at once between two samples, else once the exchange
    // under way is over. `ended` follows.
    void stop();
    bool running() const { return run_ != nullptr; }

    const SampleStore &samples() const { return samples_; }
    // Samples of this run without a reply.
    int missed() const { return missed_; }

    // The stand-in's refusal.
    static const char *const BUSY;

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
    // The run is over and the link is back in the driver. For LinkBroken,
    // `detail` is the port's error; the exchange that failed gives no sample.
    void ended(MonitorEnd how, const QString &detail);

private:
    struct Run;
    struct Exchange;
    // The worker thread's loop.
    static void work(LiveMonitor *owner, Run &run);
    void take(const Exchange &exchange);
    void finish(MonitorEnd how, const QString &detail);
    // Waits for the worker and puts the link back into the driver.
    void give_back();

    Run *run_ = nullptr;
    SampleStore samples_;
    int missed_ = 0;
    int silence_ = 0;   // samples without a reply since the last reply
};
