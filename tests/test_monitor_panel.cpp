// Continuous reading in the screens' readings block, offscreen against the
// in-process simulator: the toggle, the other buttons waiting, the table and
// the chart following the samples, gaps logged once per silence, a broken
// link, hiding or destroying the screen, the CSV, and what is refused meanwhile.
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "flaky_link.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_outputs_block.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "guis/trend_chart.h"
#include "guis/vortex_gui.h"
#include "screen_fixture.h"

#include <QComboBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QTest>

#include <cmath>

namespace {

// An electromagnetic screen whose driver talks through a FlakyLink, the flow moving.
template <typename Screen, typename Driver>
struct MonitoredScreen : ScreenFixture<Screen, Driver> {
    // The base class is built first, so meter.link already exists when the wrapper takes it. The
    // base depends on the template parameters, so its members are found only through this->.
    MonitoredScreen() : flaky(std::make_shared<FlakyLink>(this->meter.link))
    {
        this->detect_as(QStringLiteral("Сорвел"));
        this->meter.use_port(flaky);
        this->meter.state().flow_moves = true;
    }
    // Looked up through the screen on every call, so panel(), toggle() and samples() must not be
    // used once the screen has been destroyed.
    MonitorPanel *panel() const { return this->screen->readings_block()->monitor(); }
    QPushButton *toggle() const { return panel()->toggle_button(); }
    int samples() const { return panel()->monitor().samples().size(); }
    // The button is a toggle, so this may be called only during a run; otherwise the click would
    // start one. The run ends some time after the click, hence the wait. If the wait fails, the
    // macro returns from this helper and not from the test that called it.
    void stop()
    {
        QTest::mouseClick(toggle(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->running(), 10000);
    }

    std::shared_ptr<FlakyLink> flaky;
};
using UserScreen = MonitoredScreen<ElectromagReaderFrame, ElectromagDevice>;

// True when `row` is `prefix`, `value` with two decimals (a point between them), and `suffix`.
bool shows_two_decimals_of(const QString &row, const QString &prefix, const QString &suffix, double value)
{
    // The fixed parts are escaped because they may hold characters with a meaning in a pattern.
    // The anchors make the whole row match, so a third decimal or a decimal comma fails.
    const QRegularExpression shape('^' + QRegularExpression::escape(prefix) + R"((-?\d+\.\d\d))"
                                   + QRegularExpression::escape(suffix) + '$');
    const QRegularExpressionMatch match = shape.match(row);
    // Half a unit of the last digit is the most that rounding can take away: 18.567 shown as 18.57
    // is off by 0.003. The extra 1e-9 absorbs binary error when the value lies right on the half.
    return match.hasMatch() && std::abs(match.captured(1).toDouble() - value) <= 0.005 + 1e-9;
}

// Every button of the screen but the panel's own.
QList<QAbstractButton *> other_buttons(QWidget *screen, MonitorPanel *panel)
{
    QList<QAbstractButton *> out;
    // The search goes through all levels and also finds hidden buttons. Collect the list before
    // the run starts, so that the same buttons can be checked during and after it.
    for (QAbstractButton *b : screen->findChildren<QAbstractButton *>()) {
        if (!panel->isAncestorOf(b))
            out << b;
    }
    return out;
}

} // namespace

// Each test builds its own screen and simulated meter, clicks the real buttons, and lets the event
// loop bring in the samples before it checks the widgets.
class TestMonitorPanel : public QObject {
    Q_OBJECT
private slots:
    void run_follows_samples_while_the_screen_waits();
    void silence_is_logged_once_and_leaves_a_gap();
    void broken_link_ends_the_run_and_frees_the_screen();
    void hiding_the_screen_stops_the_run();
    void destroying_the_screen_leaves_the_port_working();
    void csv_holds_every_sample();
    void full_read_is_refused_while_running();
    void start_waits_for_the_screens_read_sequence();
    void window_choice_sets_the_time_span_data();
    void window_choice_sets_the_time_span();
    void vortex_screen_runs_too();
    void chart_folds_away_and_stays_folded();
};

void TestMonitorPanel::run_follows_samples_while_the_screen_waits()
{
    UserScreen s;
    const QList<QAbstractButton *> others = other_buttons(s.screen.get(), s.panel());
    // Guards the loops below, which would pass without checking anything if the search found no
    // buttons.
    QVERIFY(others.size() >= 7);
    // The screen itself is never shown in this test, so isVisible would be false throughout.
    // isVisibleTo asks whether the chart would show if the screen did.
    QVERIFY(!s.panel()->chart()->isVisibleTo(s.screen.get()));
    // From here on lines() gives just what is logged later, which lets the test compare the whole
    // list at its end.
    s.mark();
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QVERIFY(s.panel()->running());
    QCOMPARE(s.toggle()->text(), QStringLiteral("⏹ Остановить"));
    QVERIFY(!s.panel()->interval_box()->isEnabled());
    QVERIFY(s.panel()->chart()->isVisibleTo(s.screen.get()));
    for (QAbstractButton *b : others)
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    // Saving works on the samples already taken and does not need the port, so it stays available
    // during the run.
    QVERIFY(s.panel()->save_csv_button()->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 5, 10000);
    s.stop();
    QCOMPARE(s.toggle()->text(), QStringLiteral("▶ Непрерывное чтение"));
    for (QAbstractButton *b : others)
        QVERIFY2(b->isEnabled(), qPrintable(b->text()));

    // The table shows the last sample; the chart holds the run.
    const SampleStore &samples = s.panel()->monitor().samples();
    // Read after the stop: the store no longer grows, so the last sample is also the last one the
    // table was given.
    const LiveSample last = samples.at(samples.size() - 1);
    const QString flow_row = s.screen->readings_block()->table()->rows().first();
    QVERIFY2(shows_two_decimals_of(flow_row, "Текущий расход: ", " м³/ч", last.values->pv), qPrintable(flow_row));
    const QString current_row = s.screen->readings_block()->table()->rows().last();
    QVERIFY2(shows_two_decimals_of(current_row, "Ток: ", " мА", last.values->current), qPrintable(current_row));
    // Every point drawn is a sample's; the highest flow of the run is among them.
    const QList<LineStretch> flow = s.panel()->chart()->drawn(LiveVariable::Pv);
    // No reply was missed, so the line is a single stretch.
    QCOMPARE(flow.size(), 1);
    QList<QPointF> taken;
    for (int i = 0; i < samples.size(); ++i)
        taken << QPointF(samples.time_at(i), samples.value_at(i, LiveVariable::Pv));
    // The reduction picks among the samples and must not average or interpolate; a point that is
    // nobody's sample would fail here.
    for (const QPointF &p : flow[0])
        QVERIFY(taken.contains(p));
    const auto highest = std::max_element(taken.begin(), taken.end(),
                                          [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    QVERIFY(flow[0].contains(*highest));
    QCOMPARE(s.panel()->chart()->flow_axis()->titleText(), QStringLiteral("Текущий расход, м³/ч"));
    QCOMPARE(s.panel()->chart()->drawn(LiveVariable::Current).size(), 1);

    QCOMPARE(s.lines(),
             (QStringList{QStringLiteral("ℹ️ Непрерывное чтение начато, интервал: как позволяет линия"),
                          QStringLiteral("ℹ️ Непрерывное чтение остановлено: показаний %1, из них без ответа 0")
                              .arg(samples.size())}));
    // Every exchange went through the worker.
    QCOMPARE(s.flaky->exchanges, samples.size());
    QVERIFY(!s.flaky->threads.count(QThread::currentThread()));
}

void TestMonitorPanel::silence_is_logged_once_and_leaves_a_gap()
{
    UserScreen s;
    s.flaky->silent = {2, 3, 4, 5, 6, 7, 8, 9, 10};   // three samples, each tried three times
    s.mark();
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    // Two good samples, three silent ones and three more good ones. Waiting for eight makes sure
    // that the recovery has been seen before the run is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 8, 10000);
    s.stop();
    const QStringList lines = s.lines();
    // The whole filtered list is compared, so a second warning during the same silence would fail
    // as well.
    QCOMPARE(lines.filter(QStringLiteral("Прибор не отвечает")),
             QStringList{QStringLiteral("⚠️ Прибор не отвечает (❌ Команда 3 не найдена в ответе) — до его ответа в "
                                        "записи пропуски")});
    QCOMPARE(lines.filter(QStringLiteral("снова отвечает")),
             QStringList{QStringLiteral("✅ Прибор снова отвечает, пропущено показаний: 3")});
    QVERIFY(lines.last().endsWith(QStringLiteral("из них без ответа 3")));
    // One stretch before the gap and one after it. A silent sample has no values at all, so both
    // lines break at the same place.
    QCOMPARE(s.panel()->chart()->drawn(LiveVariable::Pv).size(), 2);
    QCOMPARE(s.panel()->chart()->drawn(LiveVariable::Current).size(), 2);
}

void TestMonitorPanel::broken_link_ends_the_run_and_frees_the_screen()
{
    UserScreen s;
    // Exchanges 0 and 1 give the two samples named in the closing line; the third exchange breaks
    // the link.
    s.flaky->break_at = 2;
    const QList<QAbstractButton *> others = other_buttons(s.screen.get(), s.panel());
    s.mark();
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    // Nobody clicks here: the panel has to notice the end of the run by itself, unlock the buttons
    // and restore the text of the toggle.
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel()->running(), 10000);
    // mid(1) skips the line about the start. The reason comes first and the summary follows, as
    // after an ordinary stop.
    QCOMPARE(s.lines().mid(1),
             (QStringList{QStringLiteral("❌ Непрерывное чтение прервано, связь с прибором потеряна: Ошибка записи в "
                                         "порт: устройство отключено"),
                          QStringLiteral("ℹ️ Непрерывное чтение остановлено: показаний 2, из них без ответа 0")}));
    for (QAbstractButton *b : others)
        QVERIFY(b->isEnabled());
    QCOMPARE(s.toggle()->text(), QStringLiteral("▶ Непрерывное чтение"));
}

void TestMonitorPanel::hiding_the_screen_stops_the_run()
{
    UserScreen s;
    // The screen has to be visible first: Qt sends a hide event only to a widget that was shown.
    s.screen->show();
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 1, 10000);
    s.screen->hide();   // another entry's screen shown
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel()->running(), 10000);
    // The driver belongs to the meter and not to the screen, so a read through it shows that the
    // port was given back.
    QVERIFY(s.meter.device->read_command_3());
}

void TestMonitorPanel::destroying_the_screen_leaves_the_port_working()
{
    UserScreen s;
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 1, 10000);
    // Destroyed in the middle of a run, with no stop before it, so taking the panel down has to
    // end the run as well.
    s.screen.reset();
    QVERIFY(s.meter.device->read_command_3());
}

void TestMonitorPanel::csv_holds_every_sample()
{
    UserScreen s;
    QTemporaryDir dir;
    std::optional<QString> proposed;
    // Stands in for the file dialog. proposed stays empty until the panel asks for a path, which
    // also shows whether it asked at all.
    s.panel()->ask_csv_path = [&](const QString &name) {
        proposed = name;
        return std::optional<QString>(dir.filePath(name));
    };
    s.mark();
    QTest::mouseClick(s.panel()->save_csv_button(), Qt::LeftButton);
    QCOMPARE(s.lines(), QStringList{QStringLiteral("⚠️ Нет показаний для CSV: непрерывное чтение ещё не запускалось")});
    // With no samples the panel warns and returns before it asks for a path.
    QVERIFY(!proposed);

    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 3, 10000);
    s.stop();
    s.mark();
    QTest::mouseClick(s.panel()->save_csv_button(), Qt::LeftButton);
    QVERIFY(proposed);
    // The name carries eight digits and then six, which change from run to run, so its shape is
    // checked and not its text.
    QVERIFY2(QRegularExpression(QStringLiteral("^monitor_\\d{8}_\\d{6}\\.csv$")).match(*proposed).hasMatch(),
             qPrintable(*proposed));
    const QString path = dir.filePath(*proposed);
    QCOMPARE(s.lines(),
             QStringList{QStringLiteral("✅ CSV сохранён: %1 (показаний: %2)").arg(path).arg(s.samples())});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file must hold the very bytes monitor_csv gives for the panel's store; their content is
    // tested separately, without widgets.
    QCOMPARE(bytes, monitor_csv(s.panel()->monitor().samples(), electromag_live_columns()));
    // One line end for the heading and one for each sample, silent ones included: three samples
    // make four.
    QCOMPARE(bytes.count("\r\n"), s.samples() + 1);
}

void TestMonitorPanel::full_read_is_refused_while_running()
{
    MonitoredScreen<ElectromagExpReaderFrame, ElectromagExpDevice> s;
    bool asked = false;
    // An empty answer means that no path was chosen. The flag is what matters: the refusal has to
    // come before the user is asked for a file.
    s.screen->ask_save_path = [&asked](const QString &) {
        asked = true;
        return std::optional<QString>();
    };
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 1, 10000);
    s.mark();
    // Called directly because the screen's buttons are disabled during a run, so a click could not
    // reach the check inside.
    s.screen->read_all_and_save();
    QCOMPARE(s.lines(),
             QStringList{QStringLiteral("⚠️ Идёт непрерывное чтение — остановите его, чтобы обращаться к прибору")});
    QVERIFY(!asked);
    s.stop();
    // Every recorded request is command 3, the one the run itself sends, so nothing of the full
    // read got through to the device.
    for (const QString &request : s.requests())
        QVERIFY2(request.startsWith(QStringLiteral("3:")), qPrintable(request));
}

void TestMonitorPanel::start_waits_for_the_screens_read_sequence()
{
    UserScreen s;
    // Returns while the sequence is still going; its remaining steps run from the event loop. The
    // click below therefore meets a screen that is still reading.
    s.screen->read_all();
    s.mark();
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QVERIFY(!s.panel()->running());
    QCOMPARE(s.lines(),
             QStringList{QStringLiteral("⚠️ Экран ещё читает прибор — непрерывное чтение можно начать после этого")});
    QTRY_VERIFY_WITH_TIMEOUT(s.lines().contains(QStringLiteral("✅ Дополнительные параметры прочитаны")), 10000);
    // The last message may appear a little before the sequence is over, so the flag is waited for
    // as well. A click in between would be refused again.
    QTRY_VERIFY(!read_sequence_running(s.screen.get()));
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QVERIFY(s.panel()->running());
    s.stop();
}

void TestMonitorPanel::window_choice_sets_the_time_span_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tick_seconds");
    QTest::newRow("1 min") << "1 мин" << 60 << "HH:mm:ss" << 10;
    QTest::newRow("10 min") << "10 мин" << 600 << "HH:mm" << 120;
    QTest::newRow("60 min") << "60 мин" << 3600 << "HH:mm" << 600;
}

void TestMonitorPanel::window_choice_sets_the_time_span()
{
    QFETCH(QString, choice);
    QFETCH(int, seconds);
    QFETCH(QString, format);
    QFETCH(int, tick_seconds);
    UserScreen s;
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(s.samples() >= 2, 10000);
    s.stop();
    // Changed after the run has stopped, so the chart must move its axis at once, without a new
    // sample to prompt it.
    s.panel()->window_box()->setCurrentText(choice);
    const QDateTimeAxis *axis = s.panel()->chart()->time_axis();
    QCOMPARE(axis->min().secsTo(axis->max()), seconds);
    // Both ends carry a tick, hence the extra one: 60 / 10 + 1 is 7, 600 / 120 + 1 is 6, and 3600
    // / 600 + 1 is 7.
    QCOMPARE(axis->tickCount(), seconds / tick_seconds + 1);
    QCOMPARE(axis->format(), format);
    // The window ends on the first tick at or after the last sample.
    const SampleStore &samples = s.panel()->monitor().samples();
    const qint64 end = axis->max().toMSecsSinceEpoch();
    // Ticks lie on whole multiples of the step since the epoch. With a step of 120 s and the last
    // sample at 12:03:20 the window ends at 12:04:00 and, ten minutes wide, starts at 11:54:00.
    QCOMPARE(end % (1000 * tick_seconds), 0);
    QVERIFY(end >= samples.time_at(samples.size() - 1));
    // Less than one step of empty space on the right; a whole step or more would mean that an
    // earlier tick could have ended the window.
    QVERIFY(end - samples.time_at(samples.size() - 1) < 1000 * tick_seconds);
}

void TestMonitorPanel::vortex_screen_runs_too()
{
    SimulatedMeter<VortexDevice> meter(sim::DeviceKind::Vortex);
    meter.state().flow_moves = true;
    // This screen talks to the simulator directly, without a FlakyLink, as no fault is needed
    // here.
    VortexReaderFrame screen(nullptr, meter.device);
    MonitorPanel *panel = screen.readings_block()->monitor();
    QTest::mouseClick(panel->toggle_button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(panel->monitor().samples().size() >= 3, 10000);
    QTest::mouseClick(panel->toggle_button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->running(), 10000);
    const SampleStore &samples = panel->monitor().samples();
    const LiveSample last = samples.at(samples.size() - 1);
    // This table shows three decimals, and sv appears as a percentage. The expected text is
    // formatted from the very sample the store holds, so whole rows can be compared.
    QCOMPARE(screen.readings_block()->table()->rows(),
             (QStringList{QStringLiteral("Текущий расход: %1 м³/ч").arg(QString::number(last.values->pv, 'f', 3)),
                          QStringLiteral("Накопленный расход: %1 м³").arg(QString::number(last.values->tv, 'f', 3)),
                          QStringLiteral("Процент от шкалы: %1 %").arg(QString::number(last.values->sv, 'f', 3)),
                          QStringLiteral("Ток: %1 мА").arg(QString::number(last.values->current, 'f', 3))}));
    QCOMPARE(panel->chart()->drawn(LiveVariable::Pv).size(), 1);
}

void TestMonitorPanel::chart_folds_away_and_stays_folded()
{
    UserScreen s;
    QPushButton *fold = s.panel()->fold_chart_button();
    // Before the first run there is no chart to fold, so the button is hidden too.
    QVERIFY(!fold->isVisibleTo(s.screen.get()));
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QVERIFY(fold->isVisibleTo(s.screen.get()));
    QVERIFY(fold->isEnabled());
    QTest::mouseClick(fold, Qt::LeftButton);
    QVERIFY(!s.panel()->chart()->isVisibleTo(s.screen.get()));
    // The text names what the next click will do, not the present state.
    QCOMPARE(fold->text(), QStringLiteral("Показать график"));
    s.stop();
    // The next run keeps it folded until it is asked back.
    QTest::mouseClick(s.toggle(), Qt::LeftButton);
    QVERIFY(!s.panel()->chart()->isVisibleTo(s.screen.get()));
    QTest::mouseClick(fold, Qt::LeftButton);
    QVERIFY(s.panel()->chart()->isVisibleTo(s.screen.get()));
    QCOMPARE(fold->text(), QStringLiteral("Свернуть график"));
    s.stop();
}

// Widgets need a QApplication, which this macro creates, unlike the main used for tests without a
// GUI.
QTEST_MAIN(TestMonitorPanel)
#include "test_monitor_panel.moc"
