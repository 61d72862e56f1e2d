#include "gui_pauses.h"

#include "app/root_app.h"
#include "guis/electromag_exp_gui.h"
#include "guis/read_sequence.h"
#include "guis/vortex_exp_gui.h"
#include "sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// Ticks on the GUI thread and keeps the longest gap between two ticks.
class PauseProbe {
public:
    PauseProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start(10);
    }

    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const double gap_ms = double(now - last_) / 1e6;
        if (gap_ms > longest_ms) {
            longest_ms = gap_ms;
            longest_during = phase;
        }
        last_ = now;
    }

    QString phase;
    double longest_ms = 0;
    QString longest_during;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// Lets the event loop run until `done`, at most `limit_ms`; whether it came.
bool wait_until(const std::function<bool()> &done, int limit_ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limit_ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

GuiPauses measure_gui_pauses(const QString &device)
{
    GuiPauses run;
    sim::SimulatorProcess simulator({QStringLiteral("--device"), device});
    if (!simulator.wait_for_link()) {
        run.failure = QStringLiteral("tarvolen-sim did not put its link in place");
        return run;
    }
    RootAppParts parts;
    parts.check_password = [](const QString &) { return ServicePassword::Verdict::Match; };
    RootApp window(parts);
    window.access_panel->selector->setCurrentText(ACCESS_SERVICE);
    window.access_panel->on_level_changed();
    window.access_panel->password_entry->setText(QStringLiteral("0000"));
    window.port_row->choose_port(simulator.link_path());
    window.show();
    QTemporaryDir reports;
    QString saved;
    const ReportSaveDialog save_in_temp = [&](const QString &name) {
        saved = reports.filePath(name);
        return std::optional<QString>(saved);
    };

    PauseProbe probe;
    probe.phase = QStringLiteral("connect");
    window.connect_and_detect();
    wait_until([&] { return !window.connecting(); }, 30000);
    if (window.devices.empty()) {
        run.failure = QStringLiteral("no meter was found");
        return run;
    }
    probe.phase = QStringLiteral("screen");
    window.open_selected_device_gui();
    wait_until([&] { return !window.access_panel->busy(); }, 10000);
    if (!window.current_frame || !wait_until([&] { return !read_sequence_running(window.current_frame); }, 60000)) {
        run.failure = QStringLiteral("the screen was not read");
        return run;
    }
    if (auto *screen = qobject_cast<ElectromagExpReaderFrame *>(window.current_frame))
        screen->ask_save_path = save_in_temp;
    if (auto *screen = qobject_cast<VortexExpReaderFrame *>(window.current_frame))
        screen->ask_save_path = save_in_temp;
    probe.phase = QStringLiteral("full read");
    window.read_all_and_save();
    // The read runs on the port's thread; the report is saved once it ends.
    wait_until([&] { return !saved.isEmpty() && QDir().exists(saved); }, 60000);
    probe.tick();
    run.longest_ms = probe.longest_ms;
    run.longest_during = probe.longest_during;
    run.completed = !saved.isEmpty() && QDir().exists(saved);
    if (!run.completed)
        run.failure = QStringLiteral("the full read's report was not saved");
    return run;
}
