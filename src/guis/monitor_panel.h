#pragma once

#include "devices/base_device.h"
#include "guis/report_save_dialog.h"
#include "monitor/live_monitor.h"
#include "monitor/monitor_csv.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class LogPane;

// Said in the screen's log when something would use the port while the
// continuous reading runs.
inline const QString MONITOR_RUNNING_REFUSAL =
    QStringLiteral("⚠️ Идёт непрерывное чтение — остановите его, чтобы обращаться к прибору");
class QAbstractButton;
class QComboBox;
class QPushButton;
class TrendChart;

// Shows one sample in the readings table: its values and the status of its
// reply, or nothing for a sample without a reply (the table is emptied then).
using ShowLiveValues = std::function<void(const LiveSample &sample)>;

// The continuous reading under a screen's live readings table: the start/stop
// toggle, the interval, the chart's time window, "Сохранить CSV…" and the
// chart, which appears with the first run. While a run is on, the driver's
// link belongs to the monitor's worker: every other button of the screen is
// disabled, the table shows each sample as it comes, and the window stays
// responsive. Stopping, hiding the screen (another device entry shown, the
// window closed) or a broken link end the run; destroying the panel waits for
// the exchange under way.
class MonitorPanel : public QWidget {
    Q_OBJECT
public:
    // Samples as often as the line allows (no interval), or every 1, 2, 5 or 10 s.
    static const QList<std::pair<QString, int>> &intervals();
    // The chart's time windows, minutes.
    static const QList<int> &window_minutes();

    MonitorPanel(std::shared_ptr<BaseDevice> device, LogPane *log, QList<LiveColumn> columns,
                 ShowLiveValues show_values, QWidget *parent = nullptr);

    // Handlers.
    void start_monitor();
    void stop_monitor();
    void save_monitor_csv();

    bool running() const;
    // While a run is on: writes MONITOR_RUNNING_REFUSAL in the log and
    // gives true, so what would need the link is not started.
    bool refuse_while_running() const;
    const LiveMonitor &monitor() const { return *monitor_; }

    // Where "Сохранить CSV…" writes: the toolkit's save dialog unless replaced.
    ReportSaveDialog ask_csv_path;

    QPushButton *toggle_button() const { return toggle_; }
    QComboBox *interval_box() const { return interval_; }
    QComboBox *window_box() const { return window_; }
    QPushButton *save_csv_button() const { return save_csv_; }
    // Folds the chart away and back; shown once the chart is.
    QPushButton *fold_chart_button() const { return fold_chart_; }
    TrendChart *chart() const { return chart_; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void on_sample(int index);
    void on_ended(MonitorEnd how, const QString &detail);
    void show_toggle_state();
    void show_chart();
    // The screen's buttons but this panel's own: disabled for the run, then back.
    void lock_screen();
    void unlock_screen();

    std::shared_ptr<BaseDevice> device_;
    LogPane *log_;
    QList<LiveColumn> columns_;
    ShowLiveValues show_values_;
    LiveMonitor *monitor_;
    QPushButton *toggle_;
    QComboBox *interval_;
    QComboBox *window_;
    QPushButton *save_csv_;
    QPushButton *fold_chart_;
    TrendChart *chart_;
    bool chart_folded_ = false;
    QList<QPointer<QAbstractButton>> locked_;
    QDateTime started_;
    std::optional<int> flow_unit_;   // of the last reply
    bool stopping_ = false;
};
