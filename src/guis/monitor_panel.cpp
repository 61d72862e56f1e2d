/*
 * Runs continuous reading of a device from a panel inside a screen, and shows, charts and exports
 * the samples. Starting hands the device to the monitor and disables the screen's other buttons;
 * each sample signal then updates the values and the chart. Stopping is only a request: the run is
 * over when the monitor signals its end, and that handler alone gives the buttons back, whether
 * the user stopped it or the link broke. The samples stay in the monitor, so they can be saved
 * during a run or after it.
 */
#include "guis/monitor_panel.h"

#include "guis/log_pane.h"
#include "guis/read_sequence.h"
#include "guis/reader_frame.h"
#include "guis/trend_chart.h"
#include "reports/report_file.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString START_TEXT = QStringLiteral("▶ Непрерывное чтение");
const QString STOP_TEXT = QStringLiteral("⏹ Остановить");
const QString STOPPING_TEXT = QStringLiteral("⏳ Остановка…");
constexpr int default_window_minutes = 10;

// The screen the panel stands in, whose buttons it disables for a run.
QWidget *screen_of(QWidget *panel)
{
    // The nearest enclosing reader frame is taken, however deeply the panel is nested. Without one
    // the direct parent serves, which may be null.
    for (QWidget *w = panel->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<ReaderFrame *>(w))
            return w;
    }
    return panel->parentWidget();
}

} // namespace

// Each caption is paired with milliseconds, which become the item's data in the box; 0 stands for
// no fixed interval.
const QList<std::pair<QString, int>> &MonitorPanel::intervals()
{
    static const QList<std::pair<QString, int>> list{{QStringLiteral("как позволяет линия"), 0},
                                                      {QStringLiteral("1 с"), 1000},
                                                      {QStringLiteral("2 с"), 2000},
                                                      {QStringLiteral("5 с"), 5000},
                                                      {QStringLiteral("10 с"), 10000}};
    return list;
}

const QList<int> &MonitorPanel::window_minutes()
{
    static const QList<int> list{1, 10, 60};
    return list;
}

MonitorPanel::MonitorPanel(std::shared_ptr<BaseDevice> device, LogPane *log, QList<LiveColumn> columns,
                           ShowLiveValues show_values, QWidget *parent)
    : QWidget(parent), ask_csv_path(csv_save_dialog(this)), device_(std::move(device)), log_(log),
      columns_(std::move(columns)), show_values_(std::move(show_values)), monitor_(new LiveMonitor(this)),
      toggle_(new QPushButton(START_TEXT, this)), interval_(new QComboBox(this)), window_(new QComboBox(this)),
      save_csv_(new QPushButton(QStringLiteral("Сохранить CSV…"), this)),
      fold_chart_(new QPushButton(QStringLiteral("Свернуть график"), this)), chart_(new TrendChart(this))
{
    for (const auto &[text, ms] : intervals())
        interval_->addItem(text, ms);
    for (const int minutes : window_minutes())
        window_->addItem(QStringLiteral("%1 мин").arg(minutes), minutes);
    // The default must be one of the offered windows: 10 is found at index 1, while an unlisted
    // value would give -1 and leave the box with no selection.
    window_->setCurrentIndex(window_minutes().indexOf(default_window_minutes));
    // Set by hand, because the box's signal is connected only further down and the selection above
    // does not reach the chart.
    chart_->set_window_minutes(default_window_minutes);
    chart_->hide();
    fold_chart_->hide();

    auto *interval_label = new QLabel(QStringLiteral("Интервал:"), this);
    interval_label->setBuddy(interval_);
    auto *window_label = new QLabel(QStringLiteral("Окно графика:"), this);
    window_label->setBuddy(window_);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(toggle_);
    controls->addSpacing(12);
    controls->addWidget(interval_label);
    controls->addWidget(interval_);
    controls->addSpacing(12);
    controls->addWidget(window_label);
    controls->addWidget(window_);
    controls->addStretch(1);
    controls->addWidget(fold_chart_);
    controls->addSpacing(6);
    controls->addWidget(save_csv_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(chart_);

    // The same button starts and stops, so the choice is made from the monitor's state at the
    // click, not from the caption.
    connect(toggle_, &QPushButton::clicked, this, [this] { running() ? stop_monitor() : start_monitor(); });
    connect(save_csv_, &QPushButton::clicked, this, &MonitorPanel::save_monitor_csv);
    connect(fold_chart_, &QPushButton::clicked, this, [this] {
        chart_folded_ = !chart_folded_;
        show_chart();
    });
    connect(window_, &QComboBox::currentIndexChanged, this,
            [this] { chart_->set_window_minutes(window_->currentData().toInt()); });
    connect(monitor_, &LiveMonitor::sampled, this, &MonitorPanel::on_sample);
    connect(monitor_, &LiveMonitor::ended, this, &MonitorPanel::on_ended);
    connect(monitor_, &LiveMonitor::silence_began, this, [this](const QString &reason) {
        log_->append_line(QStringLiteral("⚠️ Прибор не отвечает (%1) — до его ответа в записи пропуски")
                              .arg(reason.isEmpty() ? QStringLiteral("нет ответа") : reason));
    });
    // The count comes with the signal and covers the silence that has just ended; the run's total
    // is taken from the monitor at the end.
    connect(monitor_, &LiveMonitor::silence_ended, this, [this](int missed) {
        log_->append_line(QStringLiteral("✅ Прибор снова отвечает, пропущено показаний: %1").arg(missed));
    });
}

bool MonitorPanel::running() const
{
    return monitor_->running();
}

bool MonitorPanel::refuse_while_running() const
{
    if (!running())
        return false;
    log_->append_line(MONITOR_RUNNING_REFUSAL);
    return true;
}

void MonitorPanel::start_monitor()
{
    if (running())
        return;
    // The screen's own read sequence uses the same device, so a run may not begin until it has
    // finished.
    if (read_sequence_running(screen_of(this))) {
        log_->append_line(QStringLiteral("⚠️ Экран ещё читает прибор — непрерывное чтение можно начать после этого"));
        return;
    }
    MonitorPlan plan;
    // With 0 chosen the plan keeps its default interval; 5 s sets 5000.
    if (const int ms = interval_->currentData().toInt(); ms > 0)
        plan.interval_ms = ms;
    monitor_->start(device_, plan);
    started_ = QDateTime::currentDateTime();
    // The unit of the previous run must not label the new chart before the first reply arrives.
    flow_unit_.reset();
    lock_screen();
    show_chart();
    // Draws the new run's store at once, so the chart does not wait for the first sample.
    chart_->show_samples(monitor_->samples(), flow_unit_);
    log_->append_line(QStringLiteral("ℹ️ Непрерывное чтение начато, интервал: %1").arg(interval_->currentText()));
    // Comes after the monitor's start, since the caption and the interval box depend on whether it
    // is running.
    show_toggle_state();
}

void MonitorPanel::stop_monitor()
{
    // A second request while the first is pending does nothing. This matters because both the
    // button and hiding the panel lead here.
    if (!running() || stopping_)
        return;
    // Raised before the monitor is told, so the end handler, which clears it, cannot be overtaken
    // by this line.
    stopping_ = true;
    monitor_->stop();
    show_toggle_state();
}

void MonitorPanel::on_sample(int index)
{
    const LiveSample sample = monitor_->samples().at(index);
    // A sample without a reply keeps the last known unit, so a gap does not take the unit off the
    // chart.
    if (sample.values)
        flow_unit_ = sample.values->pv_unit;
    show_values_(sample);
    chart_->show_samples(monitor_->samples(), flow_unit_);
}

void MonitorPanel::on_ended(MonitorEnd how, const QString &detail)
{
    // Cleared before the toggle is refreshed below; otherwise the button would stay disabled with
    // the stopping caption.
    stopping_ = false;
    unlock_screen();
    const int taken = monitor_->samples().size();
    // A broken link adds its own line first; the totals that follow are written for either kind of
    // end.
    if (how == MonitorEnd::LinkBroken)
        log_->append_line(QStringLiteral("❌ Непрерывное чтение прервано, связь с прибором потеряна: %1").arg(detail));
    log_->append_line(QStringLiteral("ℹ️ Непрерывное чтение остановлено: показаний %1, из них без ответа %2")
                          .arg(taken)
                          .arg(monitor_->missed()));
    show_toggle_state();
}

void MonitorPanel::save_monitor_csv()
{
    // A reference to the monitor's store, not a snapshot: samples may still arrive while the save
    // dialog is open.
    const SampleStore &samples = monitor_->samples();
    if (samples.empty()) {
        log_->append_line(QStringLiteral("⚠️ Нет показаний для CSV: непрерывное чтение ещё не запускалось"));
        return;
    }
    // The suggested name carries the start of the run, so saving the same run twice proposes the
    // same file.
    const auto path =
        ask_csv_path(QStringLiteral("monitor_%1.csv").arg(started_.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    // No path means the user cancelled, which leaves no line in the log.
    if (!path || path->isEmpty())
        return;
    // Counted after the dialog has closed, so the number logged agrees with the rows handed to the
    // file.
    const int rows = samples.size();
    const ReportSave saved = save_file(*path, monitor_csv(samples, columns_));
    if (saved.saved)
        log_->append_line(QStringLiteral("✅ CSV сохранён: %1 (показаний: %2)").arg(*path).arg(rows));
    else
        log_->append_line(QStringLiteral("❌ Не удалось сохранить CSV %1: %2").arg(*path, saved.error));
}

void MonitorPanel::hideEvent(QHideEvent *event)
{
    // Another entry's screen shown, or the window closed; a minimised window
    // hides its widgets spontaneously and the run goes on.
    if (!event->spontaneous())
        stop_monitor();
    QWidget::hideEvent(event);
}

// The chart appears with the first run, unless the user has folded it away.
void MonitorPanel::show_chart()
{
    chart_->setVisible(!chart_folded_);
    fold_chart_->setText(chart_folded_ ? QStringLiteral("Показать график") : QStringLiteral("Свернуть график"));
    fold_chart_->show();
}

void MonitorPanel::show_toggle_state()
{
    // Stopping is tested first, because the monitor can still be running while it winds down.
    toggle_->setText(stopping_ ? STOPPING_TEXT : running() ? STOP_TEXT : START_TEXT);
    toggle_->setEnabled(!stopping_);
    // The interval is read only at the start, so it is locked for the run; the chart's window
    // stays adjustable.
    interval_->setEnabled(!running());
}

void MonitorPanel::lock_screen()
{
    QWidget *screen = screen_of(this);
    if (!screen)
        return;
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
        // Only buttons enabled at this moment are disabled and recorded, so one that was already
        // off is not switched on afterwards. The panel's own buttons are skipped, or the run could
        // not be stopped.
        if (button->isEnabled() && !isAncestorOf(button)) {
            button->setEnabled(false);
            locked_ << button;
        }
    }
}

void MonitorPanel::unlock_screen()
{
    for (const QPointer<QAbstractButton> &button : locked_) {
        // A guarded pointer turns null if its button was destroyed during the run.
        if (button)
            button->setEnabled(true);
    }
    // Emptied so that the next run records the buttons afresh.
    locked_.clear();
}
