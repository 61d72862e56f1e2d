// The meter's status on every screen and the service screens' commissioning:
// the loop test, the trim of the 4–20 mA output and the reset of the
// "configuration changed" flag, against the simulated meters. The
// simulator's record of received frames proves what was sent.
#include "devices/device_status.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/fixed_current.h"
#include "devices/vortex_exp_device.h"
#include "guis/commissioning_block.h"
#include "guis/device_status_line.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_outputs_block.h"
#include "guis/loop_test_dialog.h"
#include "guis/monitor_panel.h"
#include "guis/readings_block.h"
#include "guis/trim_dialog.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_outputs_block.h"
#include "hart/forwarding_link.h"
#include "flaky_link.h"
#include "journal/journal_reader.h"
#include "request_record.h"
#include "screen_fixture.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

namespace {

using ElectromagService = ScreenFixture<ElectromagExpReaderFrame, ElectromagExpDevice>;
using VortexService = ScreenFixture<VortexExpReaderFrame, VortexExpDevice>;

// "40: 40 80 00 00": the request that fixes `milliamperes`.
QString fix_request(float milliamperes)
{
    QByteArray bytes(4, '\0');
    // The current travels as an IEEE 754 float, most significant byte first, whatever the byte
    // order of the computer. 4.0 has the raw value 0x40800000: the shift by 24 gives 40, the shift
    // by 16 gives 80, and the last two bytes are 00.
    quint32 raw = 0;
    // Copying the bytes reads the float's bit pattern; a cast to an integer would give the rounded
    // number instead.
    std::memcpy(&raw, &milliamperes, 4);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(raw >> (8 * (3 - i)));
    return QStringLiteral("40: ") + QString::fromLatin1(bytes.toHex(' '));
}

// Clicks as the user does: the next click comes once the port is free again.
void press(QAbstractButton *button)
{
    // click() does nothing on a disabled button, so a press that should send something also
    // depends on the dialog having enabled it.
    button->click();
    settle();
}

// Leaving fixed mode is the same command 40 with a current of zero. The tests tell the two apart
// by this exact text, so it has to match the form that fix_request gives.
const QString LEAVE_REQUEST = QStringLiteral("40: 00 00 00 00");

// The status line and the meter's requests of one of the four screens,
// whichever family and level.
struct AnyScreen {
    // The four fixtures are different template types with no common base here, so each operation
    // is kept as a function. The state comes back by reference: what a test writes to it must
    // reach the simulated meter.
    std::function<ReaderFrame *()> screen;
    std::function<sim::State &()> state;
    std::function<QList<int>()> commands;
    std::function<void()> mark;
    std::function<QStringList()> lines;
};

// The functions hold a reference to the fixture, so the fixture must outlive the AnyScreen made
// from it.
template <typename Fixture>
AnyScreen any_screen(Fixture &f)
{
    // The return type of the state function is spelled out because a lambda would otherwise return
    // a copy, and the bits set by a test would never reach the meter.
    return {[&f] { return f.screen.get(); }, [&f]() -> sim::State & { return f.meter.state(); },
            [&f] { return f.commands(); }, [&f] { f.mark(); }, [&f] { return f.lines(); }};
}

// A service screen of either family with its dialogs at hand.
struct ServiceScreen {
    // One of the two pointers is filled and the other stays null; the methods below choose by
    // whether `vortex` is set. A family name other than "vortex" gives the electromagnetic screen.
    explicit ServiceScreen(const QString &family)
    {
        if (family == QStringLiteral("vortex"))
            vortex = std::make_unique<VortexService>();
        else
            electromag = std::make_unique<ElectromagService>();
        // The meter starts clean: the tests set the bits they look at.
        state().cold_start = false;
        state().configuration_changed = false;
    }

    ReaderFrame *screen() const
    {
        // The cast gives both branches a common type, since the two screens are different classes.
        // The result is null after destroy_screen().
        return vortex ? static_cast<ReaderFrame *>(vortex->screen.get()) : electromag->screen.get();
    }
    CommissioningBlock *block() const
    {
        return vortex ? vortex->screen->commissioning_block() : electromag->screen->commissioning_block();
    }
    // The method is const, yet what it returns can be changed: the constness covers the pointers,
    // not the fixture behind them. The tests rely on this to set up the meter.
    sim::State &state() const { return vortex ? vortex->meter.state() : electromag->meter.state(); }
    sim::Faults &faults() const { return vortex ? vortex->meter.faults() : electromag->meter.faults(); }
    void mark() const { vortex ? vortex->mark() : electromag->mark(); }
    QStringList requests() const { return vortex ? vortex->requests() : electromag->requests(); }
    QStringList lines() const { return vortex ? vortex->lines() : electromag->lines(); }
    // Only the screen goes. The fixture with its meter and its record of requests stays, so a test
    // can still check what the screen sent while it was being destroyed.
    void destroy_screen() { vortex ? vortex->screen.reset() : electromag->screen.reset(); }
    // The meter's changes go on a journal of changes at `path` from now on.
    std::shared_ptr<WriteJournal> journal_to(const QString &path) const
    {
        auto context = std::make_shared<JournalContext>();
        // The driver and the caller share the journal, so the test can read its file by path after
        // the dialog is gone.
        context->journal = std::make_shared<WriteJournal>(path);
        (vortex ? vortex->meter.device->journal : electromag->meter.device->journal) = context;
        return context->journal;
    }

    // Opens the loop test and confirms its warning.
    LoopTestDialog *loop_test() const
    {
        // Confirming the warning sends nothing to the meter by itself; the first request comes
        // with the first chosen current.
        block()->open_loop_test();
        auto *dialog = qobject_cast<LoopTestDialog *>(block()->dialog());
        press(dialog->confirm_button());
        return dialog;
    }
    TrimDialog *trim() const
    {
        // Unlike in the loop test, confirming here already fixes 4 mA, so the meter is in fixed
        // mode when this returns, before any reading is typed.
        block()->open_trim();
        auto *dialog = qobject_cast<TrimDialog *>(block()->dialog());
        press(dialog->confirm_button());
        return dialog;
    }

    std::unique_ptr<ElectromagService> electromag;
    std::unique_ptr<VortexService> vortex;
};

// Hands each request to the meter `delay_ms` late, as a slow gateway does.
class LateLink : public ForwardingLink {
public:
    LateLink(std::shared_ptr<HartLink> inner, int delay_ms) : ForwardingLink(std::move(inner)), delay_ms_(delay_ms) {}

    void write_all(const QByteArray &bytes) override
    {
        // The wait comes before the request is passed on, so the simulator's record stays empty
        // until the delay is over. The slow line test uses this gap to see whether the dialog has
        // gone first.
        QThread::msleep(delay_ms_);
        ForwardingLink::write_all(bytes);
    }

private:
    int delay_ms_;
};

// The journal's records as "new value | outcome".
QStringList journal_values(const WriteJournal &journal)
{
    QStringList records;
    JournalReader(journal.path()).read([&records](const JournalRecord &r) {
        records << r.intent.new_value + " | " + outcome_text(r);
        return true;
    });
    return records;
}

// What an ammeter in the loop reads now, typed with a decimal comma.
QString ammeter_reading(const sim::State &state)
{
    // Four decimals keep the rounding within 0.00005 mA, below the 0.0001 mA by which the output
    // may miss its point in the trim test. The value includes the simulated trim errors, so it
    // differs from the fixed current until the trim is done.
    return QString::number(double(state.actual_output()), 'f', 4).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each row.
class TestCommissioningGui : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void status_line_follows_every_reply_data();
    void status_line_follows_every_reply();
    void status_line_follows_continuous_reading();
    void screen_made_again_on_the_driver_keeps_its_status();
    void more_status_read_only_when_it_appears();

    void loop_test_fixes_and_shows_confirmed_data();
    void loop_test_fixes_and_shows_confirmed();
    void loop_test_refuses_before_sending_data();
    void loop_test_refuses_before_sending();
    void enter_sends_only_its_entry();
    void every_way_out_leaves_fixed_current_data();
    void every_way_out_leaves_fixed_current();
    void idle_limit_comes_from_settings();
    void lost_port_warns_meter_may_stay_fixed();
    void a_refused_current_shows_the_one_held();
    void a_pulled_line_warns_once_data();
    void a_pulled_line_warns_once();
    void a_loop_test_closed_on_a_slow_line_still_returns_the_meter();
    void the_window_leaves_fixed_current_data();
    void the_window_journals_the_loop_test();
    void the_window_leaves_fixed_current();

    void trim_makes_output_exact_data();
    void trim_makes_output_exact();
    void trim_refuses_far_reading();
    void trim_refusal_stops_and_returns_to_automatic_data();
    void trim_refusal_stops_and_returns_to_automatic();

    void reset_configuration_changed_data();
    void reset_configuration_changed();
};

void TestCommissioningGui::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The names choose the store that a default QSettings opens, so they are set before clear().
    // The empty store matters to the tests that expect the default idle limit of 10 minutes.
    QCoreApplication::setOrganizationName("Tarvolen");
    QCoreApplication::setApplicationName("tarvolen-test");
    QSettings().clear();
}

void TestCommissioningGui::status_line_follows_every_reply_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("colour");

    // No bits give green, 0x80 gives red and each other single bit gives amber. 0xC1 is 0x80, 0x40
    // and 0x01 together: it checks that red wins when amber bits are set as well.
    const QList<std::pair<int, QString>> statuses{
        {0x00, "#2e7d32"}, {0x80, "#c62828"}, {0x40, "#b26a00"}, {0x20, "#b26a00"}, {0x10, "#b26a00"},
        {0x08, "#b26a00"}, {0x04, "#b26a00"}, {0x02, "#b26a00"}, {0x01, "#b26a00"}, {0xC1, "#c62828"}};
    // Ten statuses on four screens make 40 rows, named like "vortex user, 0x08", so a failure
    // names the screen and the byte at once.
    for (const QString screen : {"electromag user", "electromag service", "vortex user", "vortex service"})
        for (const auto &[bits, colour] : statuses)
            QTest::newRow(qPrintable(QStringLiteral("%1, 0x%2").arg(screen).arg(bits, 2, 16, QLatin1Char('0'))))
                << screen << bits << colour;
}

void TestCommissioningGui::status_line_follows_every_reply()
{
    QFETCH(QString, screen);
    QFETCH(int, bits);
    QFETCH(QString, colour);

    // All four fixtures are made for every row, although one is used, because `any` keeps
    // references into the chosen one and it has to live until the end of the test.
    ScreenFixture<ElectromagReaderFrame, ElectromagDevice> electromag_user;
    ElectromagService electromag_service;
    ScreenFixture<VortexReaderFrame, VortexDevice> vortex_user;
    VortexService vortex_service;
    const AnyScreen any = screen == "electromag user"      ? any_screen(electromag_user)
                          : screen == "electromag service" ? any_screen(electromag_service)
                          : screen == "vortex user"        ? any_screen(vortex_user)
                                                           : any_screen(vortex_service);
    DeviceStatusLine *line = any.screen()->status_line();
    QVERIFY(line);
    // Before the first reply the line must say that nothing was read, rather than show a status
    // the meter never reported.
    QCOMPARE(line->text(), QStringLiteral("Состояние прибора: не прочитано"));
    QCOMPARE(line->accessibleDescription(), QStringLiteral("Состояние прибора"));

    // These two flags add bits of their own to the status byte, so they are cleared first;
    // otherwise the reply would carry more than `bits`.
    any.state().cold_start = false;
    any.state().configuration_changed = false;
    any.state().device_status = quint8(bits);
    any.screen()->readings_block()->read_current_values();
    settle();
    // The expected text comes from the same function that the program uses, so this proves that
    // the byte reached the line, not the wording. The colour is compared with the table's own
    // value.
    QCOMPARE(line->text(), device_status_line(quint8(bits)));
    QVERIFY2(line->styleSheet().contains(colour), qPrintable(line->styleSheet()));

    // The next reply clears it.
    any.state().device_status = 0;
    any.screen()->readings_block()->read_current_values();
    settle();
    QCOMPARE(line->text(), QStringLiteral("✅ Неисправностей нет"));
}

void TestCommissioningGui::status_line_follows_continuous_reading()
{
    ScreenFixture<VortexReaderFrame, VortexDevice> f;
    f.meter.state().device_status = device_status::MALFUNCTION;
    MonitorPanel *panel = f.screen->readings_block()->monitor();
    QTest::mouseClick(panel->toggle_button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(panel->monitor().samples().size() >= 1, 10000);
    // The expected byte is status_byte() and not device_status alone, because this test leaves the
    // cold start and configuration flags as the simulator set them.
    QTRY_COMPARE(f.screen->status_line()->text(), device_status_line(f.meter.state().status_byte()));
    QTest::mouseClick(panel->toggle_button(), Qt::LeftButton);
    // Stopping is not immediate, so the test waits for it; a read still under way would otherwise
    // run on into the last check.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->running(), 10000);
    // Only the monitor's own reads went out.
    QVERIFY(!f.commands().contains(48));
}

void TestCommissioningGui::screen_made_again_on_the_driver_keeps_its_status()
{
    // The window makes a new screen on the same driver before the old one is gone.
    ScreenFixture<ElectromagReaderFrame, ElectromagDevice> f;
    // The order is the point of the test: the second screen attaches to the driver while the first
    // still exists, and the first is destroyed afterwards. If its going away cut the driver's
    // status reports, the new line would stay at "not read".
    auto again = std::make_unique<ElectromagReaderFrame>(nullptr, f.meter.device);
    f.screen.reset();
    f.meter.state().device_status = device_status::MALFUNCTION;
    again->readings_block()->read_current_values();
    settle();
    QCOMPARE(again->status_line()->text(), device_status_line(f.meter.state().status_byte()));
}

void TestCommissioningGui::more_status_read_only_when_it_appears()
{
    ServiceScreen s(QStringLiteral("electromag"));
    ReadingsBlock *readings = s.screen()->readings_block();
    // Does one reading and returns the command numbers it sent, taken from the part of each
    // request before the colon. The mark at its start keeps earlier readings out of the list. The
    // screen remembers the last status between calls, so the order of the checks below matters.
    const auto commands_of_read = [&] {
        s.mark();
        readings->read_current_values();
        settle();
        QList<int> commands;
        for (const QString &request : s.requests())
            commands << request.section(QLatin1Char(':'), 0, 0).toInt();
        return commands;
    };

    // Without additional status a reading is command 3 alone.
    QCOMPARE(commands_of_read(), QList<int>{3});
    // One bit set in one byte is enough for the meter to report that it has more status.
    QByteArray more(14, '\0');
    more[8] = char(0x01);
    s.state().additional_status = more;
    // The reply to command 3 brings the news, and 48 follows it in the same reading.
    QCOMPARE(commands_of_read(), (QList<int>{3, 48}));
    QVERIFY2(s.lines().contains(QStringLiteral("ℹ️ Дополнительное состояние:")), qPrintable(s.lines().join('\n')));
    // Still there: not read again.
    QCOMPARE(commands_of_read(), QList<int>{3});
    // A reading without the additional status has to come in between: it makes the screen forget,
    // so that the next appearance counts as new.
    s.state().additional_status.clear();
    QCOMPARE(commands_of_read(), QList<int>{3});
    // Appearing again, it is read again.
    s.state().additional_status = more;
    QCOMPARE(commands_of_read(), (QList<int>{3, 48}));
}

void TestCommissioningGui::loop_test_fixes_and_shows_confirmed_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("electromagnetic") << "electromag";
    QTest::newRow("vortex") << "vortex";
}

void TestCommissioningGui::loop_test_fixes_and_shows_confirmed()
{
    QFETCH(QString, family);
    ServiceScreen s(family);
    s.mark();
    LoopTestDialog *dialog = s.loop_test();
    QVERIFY(dialog->isVisible());
    // Opening the dialog and confirming the warning must not touch the output: the current changes
    // only on a chosen value.
    QVERIFY(s.requests().isEmpty());
    QVERIFY(s.lines().contains(fixed_current_notice()));

    QStringList expected;
    // The expected list grows with the loop and is compared whole, so an extra request fails as
    // surely as a missing one. For 8 mA the added entry is "40: 41 00 00 00".
    for (const double value : {4.0, 8.0, 12.0, 16.0, 20.0}) {
        press(dialog->value_button(value));
        expected << fix_request(float(value));
        QCOMPARE(s.requests(), expected);
        QCOMPARE(dialog->confirmed_label()->text(), milliamperes_text(value));
        // The label shows what the dialog believes and this is what the meter holds; both must
        // agree with the button.
        QCOMPARE(double(*s.state().fixed_current), value);
    }
    // The decimal comma is accepted. 12.5 has an exact float form, so the request can be compared
    // byte for byte.
    dialog->value_entry()->setText(QStringLiteral("12,5"));
    press(dialog->fix_typed_button());
    expected << fix_request(12.5f);
    QCOMPARE(s.requests(), expected);
    QCOMPARE(dialog->confirmed_label()->text(), QStringLiteral("12.500 мА"));
    QVERIFY(s.lines().contains(QStringLiteral("✅ Задано 12.500 мА, прибор подтвердил 12.500 мА")));

    dialog->reading_entry()->setText(QStringLiteral("12,46"));
    // The difference is the ammeter's reading minus the confirmed current: 12.46 - 12.5 = -0.040.
    // It follows the typed text without a press.
    QCOMPARE(dialog->difference_label()->text(), QStringLiteral("-0.040 мА"));

    press(dialog->leave_button());
    expected << LEAVE_REQUEST;
    QCOMPARE(s.requests(), expected);
    // An empty fixed current means that the output follows the measurement again.
    QVERIFY(!s.state().fixed_current);
    QVERIFY(s.lines().contains(fixed_current_left_line()));
}

void TestCommissioningGui::loop_test_refuses_before_sending_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    // The limits are 3.5 and 23 mA. 3.4 is typed with a comma and 23.5 with a point, so both marks
    // are read as numbers and refused for their size. "4 мА" is refused because of its unit, not
    // its value.
    QTest::newRow("below the range") << "3,4" << "❌ Ток не задан: ток должен быть от 3.5 до 23 мА";
    QTest::newRow("above the range") << "23.5" << "❌ Ток не задан: ток должен быть от 3.5 до 23 мА";
    QTest::newRow("not a number") << "4 мА" << "❌ Ток не задан: «4 мА» — не число";
    QTest::newRow("empty") << "" << "❌ Ток не задан: «» — не число";
}

void TestCommissioningGui::loop_test_refuses_before_sending()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    ServiceScreen s(QStringLiteral("electromag"));
    LoopTestDialog *dialog = s.loop_test();
    // The mark comes after the dialog is open, so the notice logged at opening does not count
    // among the lines compared below.
    s.mark();
    dialog->value_entry()->setText(typed);
    press(dialog->fix_typed_button());
    QCOMPARE(s.requests(), QStringList());
    // The log holds the refusal and nothing else, and the dialog repeats it, so the operator sees
    // the reason without looking behind the dialog.
    QCOMPARE(s.lines(), QStringList{said});
    QCOMPARE(dialog->message_label()->text(), said);
}

void TestCommissioningGui::enter_sends_only_its_entry()
{
    ServiceScreen s(QStringLiteral("electromag"));
    LoopTestDialog *dialog = s.loop_test();
    s.mark();
    // Enter in a dialog presses its default button if there is one, which could close the dialog
    // and delete it. The guarded pointer turns null in that case, so the check fails cleanly
    // instead of reading a deleted object.
    const QPointer<LoopTestDialog> watched(dialog);
    // The reading is only compared: Enter there fixes nothing and closes nothing.
    dialog->reading_entry()->setText(QStringLiteral("7,9"));
    QTest::keyClick(dialog->reading_entry(), Qt::Key_Return);
    settle();
    QCOMPARE(s.requests(), QStringList());
    QVERIFY(watched && watched->isVisible());
    dialog->value_entry()->setText(QStringLiteral("8"));
    QTest::keyClick(dialog->value_entry(), Qt::Key_Return);
    settle();
    QCOMPARE(s.requests(), QStringList{fix_request(8.0f)});
    QVERIFY(dialog->isVisible());
}

void TestCommissioningGui::every_way_out_leaves_fixed_current_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("way");
    // Seven ways out for two dialogs make 14 rows. The leave button gets a separate row because it
    // belongs to the loop test alone.
    for (const QString dialog : {"loop test", "trim"})
        for (const QString way : {"close button", "window closed", "Esc", "screen's end_fixed_current",
                                  "screen destroyed", "program quits", "idle limit"})
            QTest::newRow(qPrintable(dialog + ", " + way)) << dialog << way;
    QTest::newRow("loop test, «Выйти из режима»") << "loop test" << "leave button";
}

void TestCommissioningGui::every_way_out_leaves_fixed_current()
{
    QFETCH(QString, dialog);
    QFETCH(QString, way);
    ServiceScreen s(QStringLiteral("vortex"));
    s.mark();
    // Both dialogs are handled through their common base from here on. They reach fixed mode
    // differently: the loop test needs a chosen current, while the trim has fixed 4 mA on
    // confirmation.
    FixedCurrentDialog *open = nullptr;
    if (dialog == "loop test") {
        LoopTestDialog *loop = s.loop_test();
        press(loop->value_button(16.0));
        open = loop;
    } else {
        open = s.trim();
    }
    // Without this check a dialog that never fixed the current would pass the test below for
    // nothing.
    QVERIFY(s.state().fixed_current);
    const QPointer<FixedCurrentDialog> watched(open);

    // aboutToQuit is a private signal of Qt, so it is raised by name, which runs the shutdown
    // handlers while the test itself goes on. The idle timer is restarted with 0 ms to fire on the
    // next pass of the event loop instead of after ten minutes.
    if (way == "close button")
        QTest::mouseClick(open->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close), Qt::LeftButton);
    else if (way == "window closed")
        open->close();
    else if (way == "Esc")
        QTest::keyClick(open, Qt::Key_Escape);
    else if (way == "screen's end_fixed_current")
        s.screen()->end_fixed_current();
    else if (way == "screen destroyed")
        s.destroy_screen();
    else if (way == "program quits")
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    else if (way == "idle limit")
        open->idle_timer()->start(0);
    else if (way == "leave button")
        press(qobject_cast<LoopTestDialog *>(open)->leave_button());

    // Several of these ways only start the return, and the request leaves later from the event
    // loop, so the state is polled.
    QTRY_VERIFY(!s.state().fixed_current);
    QCOMPARE(s.requests().last(), LEAVE_REQUEST);
    // Closing a dialog can be followed by its destruction, and both are ways out; the meter must
    // still get one return, not one for each.
    QCOMPARE(s.requests().count(LEAVE_REQUEST), 1);
    if (way == "idle limit")
        QVERIFY(s.lines().contains(
            QStringLiteral("ℹ️ Нет действий оператора 10 мин: ток петли возвращается к измеряемому")));
    // When the program quits, the dialog need not close by itself, so its visibility is not
    // checked for that way. In the other cases it must be either deleted or hidden.
    if (way != "program quits")
        QTRY_VERIFY(!watched || !watched->isVisible());
}

void TestCommissioningGui::idle_limit_comes_from_settings()
{
    QCOMPARE(loop_idle_limit_min(), 10);
    // The setting is in minutes and is read when asked for, so a change works without a restart.
    QSettings().setValue("loop/idle_limit_min", 3);
    QCOMPARE(loop_idle_limit_min(), 3);
    {
        // The inner block destroys the screen before the setting is changed again below.
        ServiceScreen s(QStringLiteral("electromag"));
        LoopTestDialog *dialog = s.loop_test();
        // The timer counts milliseconds: 3 minutes are 180,000.
        QCOMPARE(dialog->idle_timer()->interval(), 3 * 60'000);
        QVERIFY(dialog->idle_timer()->isActive());
    }
    // Text that is not a number and zero both fall back to 10. A limit of zero would otherwise end
    // the loop test at once.
    QSettings().setValue("loop/idle_limit_min", "ноль");
    QCOMPARE(loop_idle_limit_min(), 10);
    QSettings().setValue("loop/idle_limit_min", 0);
    QCOMPARE(loop_idle_limit_min(), 10);
    // The settings outlive this test, so the key is removed for the tests that expect the default.
    QSettings().remove("loop/idle_limit_min");
}

void TestCommissioningGui::lost_port_warns_meter_may_stay_fixed()
{
    ServiceScreen s(QStringLiteral("electromag"));
    LoopTestDialog *dialog = s.loop_test();
    press(dialog->value_button(4.0));
    // The meter falls silent only after it has taken 4 mA, so it really holds a fixed current when
    // the return fails.
    s.faults().silent = true;
    s.mark();
    press(dialog->leave_button());
    QCOMPARE(s.requests(), unanswered(LEAVE_REQUEST));
    const QString warning = still_fixed_warning(QStringLiteral("прибор не ответил"));
    QVERIFY2(s.lines().contains(warning), qPrintable(s.lines().join('\n')));
    QCOMPARE(dialog->message_label()->text(), warning);
    // The dialog stays open after the failure, which leaves the operator a way to try again.
    QVERIFY(dialog->isVisible());
    // Once the meter answers again, closing the dialog returns it.
    s.faults().silent = false;
    // The failed return was not taken as done: closing the dialog sends it once more, and this
    // time the meter takes it.
    dialog->reject();
    settle();
    QVERIFY(!s.state().fixed_current);
}

void TestCommissioningGui::trim_makes_output_exact_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("zero_error");
    QTest::addColumn<double>("gain_error");
    // One meter reads high in both zero and gain, the other low in both, so the correction is
    // tried in both directions.
    QTest::newRow("electromagnetic, high") << "electromag" << 0.05 << 1.02;
    QTest::newRow("vortex, low") << "vortex" << -0.08 << 0.97;
}

void TestCommissioningGui::trim_makes_output_exact()
{
    QFETCH(QString, family);
    QFETCH(double, zero_error);
    QFETCH(double, gain_error);
    ServiceScreen s(family);
    s.state().trim_zero = float(zero_error);
    s.state().trim_gain = float(gain_error);
    s.mark();
    TrimDialog *dialog = s.trim();
    // The whole trim takes five requests: fix 4 mA, send the zero reading with command 45, fix 20
    // mA, send the gain reading with command 46, return to the measurement. Each press on the send
    // button adds two of them.
    QCOMPARE(s.requests(), QStringList{fix_request(4.0f)});
    // The reading is taken while the meter holds 4 mA.
    const QString zero_reading = ammeter_reading(s.state());
    dialog->reading_entry()->setText(zero_reading);
    press(dialog->send_button());
    QCOMPARE(s.requests().size(), 3);
    QVERIFY(s.requests().at(1).startsWith("45: "));
    QCOMPARE(s.requests().at(2), fix_request(20.0f));
    // This reading cannot be taken earlier: the output must already stand at 20 mA with the zero
    // corrected.
    const QString gain_reading = ammeter_reading(s.state());
    dialog->reading_entry()->setText(gain_reading);
    press(dialog->send_button());
    QCOMPARE(s.requests().size(), 5);
    QVERIFY(s.requests().at(3).startsWith("46: "));
    QCOMPARE(s.requests().at(4), LEAVE_REQUEST);
    QVERIFY(!s.state().fixed_current);

    // The current is set in the simulator directly, past the dialog, to look at the corrected
    // output alone. 12 mA was never trimmed, so it shows that the output is right between the two
    // end points too.
    for (const float point : {4.0f, 12.0f, 20.0f}) {
        s.state().fixed_current = point;
        QVERIFY2(std::abs(s.state().actual_output() - point) < 1e-4f, qPrintable(ammeter_reading(s.state())));
    }
    const QString summary = dialog->summary_label()->text();
    QVERIFY2(summary.contains(QStringLiteral("амперметр показывал %1").arg(milliamperes_text(
                 QString(zero_reading).replace(',', '.').toDouble()))),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("амперметр показывал %1").arg(milliamperes_text(
                 QString(gain_reading).replace(',', '.').toDouble()))),
             qPrintable(summary));
    QVERIFY(summary.endsWith(QStringLiteral("✅ Подстройка тока 4–20 мА завершена")));
    QVERIFY(!dialog->send_button()->isEnabled());
    // The window grew to hold the summary's wrapped lines: none is cut.
    const QLabel *shown = dialog->summary_label();
    QVERIFY(dialog->isVisible());
    // A label that wraps its words needs a height that depends on its width. The layout may settle
    // only after a few events, hence the waiting check.
    QTRY_VERIFY2(shown->height() >= shown->heightForWidth(shown->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(shown->height()).arg(shown->heightForWidth(shown->width()))));
}

void TestCommissioningGui::trim_refuses_far_reading()
{
    ServiceScreen s(QStringLiteral("electromag"));
    TrimDialog *dialog = s.trim();
    s.mark();
    // The refusal depends on the distance from the fixed current: at 4 mA a reading of 4.5 is too
    // far, while 4.4 below is accepted.
    dialog->reading_entry()->setText(QStringLiteral("4,5"));
    press(dialog->send_button());
    QCOMPARE(s.requests(), QStringList());
    const QString said = QStringLiteral("❌ Показание не отправлено: %1").arg(*trim_reading_refusal(4.0, 4.5));
    QCOMPARE(s.lines(), QStringList{said});
    QCOMPARE(dialog->message_label()->text(), said);
    // Still at the zero: a right reading goes on.
    dialog->reading_entry()->setText(QStringLiteral("4,4"));
    press(dialog->send_button());
    // Checked first because first() must not be called on an empty list.
    QVERIFY(!s.requests().isEmpty());
    QVERIFY(s.requests().first().startsWith("45: "));
}

void TestCommissioningGui::trim_refusal_stops_and_returns_to_automatic_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("commands");
    // The last 40 in each row is the return to the measurement. A refused zero must not be
    // followed by 20 mA, so the list ends after one 45; a refused gain comes after the full first
    // step.
    QTest::newRow("zero outside fixed mode") << "zero outside fixed mode" << QStringList{"40", "45", "40"};
    QTest::newRow("zero write protected") << "zero write protected" << QStringList{"40", "45", "40"};
    QTest::newRow("gain write protected") << "gain write protected"
                                          << QStringList{"40", "45", "40", "46", "40"};
}

void TestCommissioningGui::trim_refusal_stops_and_returns_to_automatic()
{
    QFETCH(QString, refusal);
    QFETCH(QStringList, commands);
    ServiceScreen s(QStringLiteral("vortex"));
    s.mark();
    TrimDialog *dialog = s.trim();
    // The fault is set after the dialog has fixed 4 mA, so the first command 40 succeeds and the
    // refusal meets the trim command itself. Code 7 is the reply for write protection.
    if (refusal == "zero outside fixed mode")
        s.state().fixed_current.reset();   // the meter left fixed mode by itself
    else if (refusal == "zero write protected")
        s.faults().response_code[45] = 7;
    else
        s.faults().response_code[46] = 7;
    dialog->reading_entry()->setText(QStringLiteral("4"));
    press(dialog->send_button());
    // The second reading is typed only when the zero step has gone through; in the other rows the
    // trim has already stopped.
    if (refusal == "gain write protected") {
        dialog->reading_entry()->setText(QStringLiteral("20"));
        press(dialog->send_button());
    }
    QStringList sent;
    for (const QString &request : s.requests())
        sent << request.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(sent, commands);
    // The return is sent in every row, even when the meter had already left fixed mode by itself.
    QCOMPARE(s.requests().last(), LEAVE_REQUEST);
    QVERIFY(!s.state().fixed_current);
    QVERIFY2(dialog->summary_label()->text().contains(QStringLiteral("❌ Подстройка тока остановлена")),
             qPrintable(dialog->summary_label()->text()));
    // A stopped trim cannot be continued from the middle: no further reading can be sent from this
    // dialog.
    QVERIFY(!dialog->send_button()->isEnabled());
}

void TestCommissioningGui::reset_configuration_changed_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("protected_");
    QTest::addColumn<QString>("said");
    QTest::newRow("electromagnetic") << "electromag" << false << "✅ Флаг «конфигурация изменена» сброшен";
    QTest::newRow("vortex") << "vortex" << false << "✅ Флаг «конфигурация изменена» сброшен";
    QTest::newRow("refused") << "electromag" << true
                             << "❌ Флаг «конфигурация изменена» не сброшен: защита от записи (код 7)";
}

void TestCommissioningGui::reset_configuration_changed()
{
    QFETCH(QString, family);
    QFETCH(bool, protected_);
    QFETCH(QString, said);
    ServiceScreen s(family);
    s.state().configuration_changed = true;
    if (protected_)
        s.faults().response_code[38] = 7;
    s.mark();
    QPushButton *button = button_of(s.block(), QStringLiteral("Сбросить флаг \"конфигурация изменена\""));
    QVERIFY(button);
    press(button);
    // Command 38 goes out without data, so nothing follows the colon and its space.
    QCOMPARE(s.requests(), QStringList{"38: "});
    QCOMPARE(s.lines(), QStringList{said});
    // `protected_` serves as the expected value too: a refused reset leaves the flag set, a
    // successful one clears it.
    QCOMPARE(s.state().configuration_changed, protected_);
    QCOMPARE(bool(s.state().status_byte() & device_status::CONFIGURATION_CHANGED), protected_);
    // No reading was made after the reset, as the list of requests shows, so the status line was
    // brought up to date by the reply to command 38 itself.
    if (!protected_)
        QCOMPARE(s.screen()->status_line()->text(), QStringLiteral("✅ Неисправностей нет"));
}

namespace {

// The loop test of the window's shown service screen, its warning confirmed
// and 12 mA fixed; nothing when the screen or the dialog is not there.
template <class Screen>
LoopTestDialog *loop_test_at_12_ma(WindowFixture &f)
{
    auto *screen = qobject_cast<Screen *>(f.window->current_frame);
    if (!screen)
        return nullptr;
    screen->commissioning_block()->open_loop_test();
    auto *dialog = qobject_cast<LoopTestDialog *>(screen->commissioning_block()->dialog());
    if (!dialog)
        return nullptr;
    press(dialog->confirm_button());
    press(dialog->value_button(12.0));
    return dialog;
}

} // namespace

void TestCommissioningGui::a_refused_current_shows_the_one_held()
{
    ServiceScreen s(QStringLiteral("electromag"));
    LoopTestDialog *dialog = s.loop_test();
    press(dialog->value_button(4.0));
    // The reading is typed before the refusal so that the difference has something to compare with
    // afterwards.
    dialog->reading_entry()->setText(QStringLiteral("4,02"));
    s.faults().response_code[40] = 9;   // the meter refuses the next current
    s.mark();
    press(dialog->value_button(20.0));
    QCOMPARE(s.requests(), QStringList{fix_request(20.0f)});
    // The meter keeps 4 mA, so the dialog must go on showing it. The difference stays 4.02 - 4.0 =
    // 0.020; measured against the refused 20 mA it would be -15.980.
    QCOMPARE(double(*s.state().fixed_current), 4.0);
    QCOMPARE(dialog->confirmed_label()->text(), milliamperes_text(4.0));
    QCOMPARE(dialog->difference_label()->text(), QStringLiteral("0.020 мА"));
    QCOMPARE(s.lines(), QStringList{"❌ 20.000 мА: неверный режим или значение тока петли (код 9)"});
}

void TestCommissioningGui::a_pulled_line_warns_once_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("dialog closed") << "close";
    QTest::newRow("«Выйти из режима», then closed") << "leave button";
}

// The modem is pulled while the current is held: each way out tries once,
// and says once (and journals once) that the meter may stay fixed.
void TestCommissioningGui::a_pulled_line_warns_once()
{
    QFETCH(QString, way);
    QTemporaryDir dir;
    ServiceScreen s(QStringLiteral("vortex"));
    const std::shared_ptr<WriteJournal> journal = s.journal_to(dir.filePath("journal.jsonl"));
    LoopTestDialog *dialog = s.loop_test();
    press(dialog->value_button(12.0));
    // The broken link is put in only after 12 mA has been confirmed, so the meter holds a current
    // that can no longer be released. Breaking at 0 means that the very first exchange fails.
    auto flaky = std::make_shared<FlakyLink>(s.vortex->meter.link);
    flaky->break_at = 0;
    s.vortex->meter.use_port(flaky);
    s.mark();
    if (way == "leave button")
        press(dialog->leave_button());
    const QPointer<LoopTestDialog> watched(dialog);
    dialog->reject();
    // Waiting for the destruction includes whatever the dialog does on its way out, so a second
    // attempt from there would show up in the counts below.
    QTRY_VERIFY(!watched);   // destroyed too
    settle();

    const QString warning = still_fixed_warning(QStringLiteral("не отправлено: порт пропал"));
    // The leave button makes one attempt, and closing makes another because the current is still
    // held. Closing alone makes one.
    const int tries = way == "leave button" ? 2 : 1;
    QCOMPARE(s.lines().count(warning), tries);
    QCOMPARE(s.lines().size(), tries);
    QCOMPARE(flaky->exchanges, tries);
    // The return never reached the meter, so the warning is true: its output is still fixed.
    QVERIFY(s.state().fixed_current);
    // The first record is from the 12 mA taken while the link still worked; each failed attempt
    // adds one more.
    QStringList expected{"12.000 мА | выполнено"};
    for (int i = 0; i < tries; ++i)
        expected << "снят (ток следует измерению) | не отправлено: порт пропал";
    QCOMPARE(journal_values(*journal), expected);
}

// The dialog is closed and gone while the return to the measured current
// still waits for its slow line: the return goes out all the same, and the
// log and the journal say that the meter took it.
void TestCommissioningGui::a_loop_test_closed_on_a_slow_line_still_returns_the_meter()
{
    QTemporaryDir dir;
    ServiceScreen s(QStringLiteral("vortex"));
    const std::shared_ptr<WriteJournal> journal = s.journal_to(dir.filePath("journal.jsonl"));
    LoopTestDialog *dialog = s.loop_test();
    press(dialog->value_button(12.0));
    // A second gives the dialog time to close and be deleted before the request reaches the meter.
    s.vortex->meter.use_port(std::make_shared<LateLink>(s.vortex->meter.link, 1000));
    s.mark();
    const QPointer<LoopTestDialog> watched(dialog);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close), Qt::LeftButton);
    QTRY_VERIFY(!watched);
    QVERIFY(s.requests().isEmpty());   // the dialog went before its request did

    settle();
    // The request is sent once and its result is still logged and journaled, although the dialog
    // that asked for it no longer exists.
    QCOMPARE(s.requests(), QStringList{LEAVE_REQUEST});
    QVERIFY(!s.state().fixed_current);
    QCOMPARE(s.lines(), QStringList{fixed_current_left_line()});
    QCOMPARE(journal_values(*journal),
             (QStringList{"12.000 мА | выполнено", "снят (ток следует измерению) | выполнено"}));
}

void TestCommissioningGui::the_window_leaves_fixed_current_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("another meter's screen opened") << "another screen";
    QTest::newRow("the main window closed") << "window closed";
}

// The main window returns the meter of the shown screen to the measurement
// when it shows another screen and when it closes.
void TestCommissioningGui::the_window_leaves_fixed_current()
{
    QFETCH(QString, way);
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    // The handle to the first meter is kept so that its state and requests can be checked after
    // the window has moved on or closed.
    const auto first = f.plug("COM1", sim::DeviceKind::Electromag, 1);
    f.plug("COM2", sim::DeviceKind::Vortex, 2);
    f.open_screen("COM1", true);
    // Kept only to compare addresses: the screen may be gone by then, so it is not to be used
    // through this pointer.
    const ReaderFrame *screen = f.window->current_frame;
    // The helper returns null if the window shows a different screen, so this also proves that the
    // service screen was opened.
    QVERIFY(loop_test_at_12_ma<ElectromagExpReaderFrame>(f));
    QVERIFY(first->state().fixed_current);

    if (way == "another screen") {
        f.connect_to("COM2");
        f.window->open_selected_device_gui();
        QVERIFY(f.window->current_frame != screen);
    } else {
        f.window->close();
    }
    QTRY_VERIFY(!first->state().fixed_current);
    const QStringList sent = long_requests(first->requests());
    QCOMPARE(sent.last(), LEAVE_REQUEST);
    // Leaving the screen and destroying it must not both send the return.
    QCOMPARE(sent.count(LEAVE_REQUEST), 1);
}

// The loop test's commands go on the journal of changes in its own words.
void TestCommissioningGui::the_window_journals_the_loop_test()
{
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    f.plug("COM1", sim::DeviceKind::Vortex, 1);
    f.open_screen("COM1", true);
    LoopTestDialog *dialog = loop_test_at_12_ma<VortexExpReaderFrame>(f);
    QVERIFY(dialog);
    press(dialog->leave_button());

    QStringList lines;
    // Each record becomes one line of six fields. All of them go to a single arg() call, so a
    // percent sign inside a value is not taken for a placeholder.
    JournalReader(f.journal->path()).read([&lines](const JournalRecord &r) {
        lines << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                     .arg(r.intent.level, r.intent.operation, r.intent.label, r.intent.new_value,
                          QString::number(r.intent.command), outcome_text(r));
        return true;
    });
    // Fixing and releasing are the same command 40 with the same operation and label; only the new
    // value tells them apart in the journal.
    QCOMPARE(lines, (QStringList{
                        "сервисный | Проверка токовой петли | Фиксированный ток | 12.000 мА | 40 | выполнено",
                        "сервисный | Проверка токовой петли | Фиксированный ток | снят (ток следует измерению) | 40 | "
                        "выполнено"}));
}

// This makes the application object that widgets need and runs the slots. The moc file is included
// below because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same
// file.
QTEST_MAIN(TestCommissioningGui)
#include "test_commissioning_gui.moc"
