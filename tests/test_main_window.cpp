// The main window's own behaviour on simulated instruments: the port list,
// connecting and its failures, the device list, opening screens and the one
// automatic read.
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/vortex_exp_gui.h"
#include "guis/operation_bar.h"
#include "guis/read_sequence.h"
#include "guis/vortex_gui.h"
#include "pty_pair.h"
#include "sim_loop.h"
#include "window_fixture.h"
#include <QCheckBox>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QTest>

using sim::DeviceKind;
// Lets the data tables carry a DeviceKind column and QFETCH take it out again. It has to stand at
// global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(sim::DeviceKind)

namespace {

// Collects the visible texts from top to bottom, so a comparison with the result checks the order
// of the entries as well as their wording.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// PORT_LINE still holds its %1: a test has to put the port name in with arg() before comparing.
// The other lines are compared as they stand.
const QString PORT_LINE = QStringLiteral("🔌 Открываю порт %1 (1200, ODD)...");
const QString PORT_OPEN = QStringLiteral("✅ Порт открыт");
const QString NO_ANSWER = QStringLiteral("❌ Прибор не отвечает (подключите прибор или выберите другой порт)");
const QString VORTEX_LINE = QStringLiteral("ℹ️ Подключен расходомер Кредан-А");

} // namespace

// QtTest calls each private slot as a test of its own. A slot whose name ends in _data runs first
// and fills the table for the slot of the same name, which then runs once for each row. Each test
// builds its own window, so devices, links and log lines are not handed on from one test to the
// next.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void meter_actions_need_a_shown_screen();
    void connection_log_folds_for_a_screen();
    void port_list_data();
    void port_list();
    void connect_failure_data();
    void connect_failure();
    void port_refusal_gives_platform_reason_data();
    void port_refusal_gives_platform_reason();
    void connect_adds_entry_and_leaves_no_screen_shown();
    void same_model_twice_gives_two_entries();
    void whole_loop_search_lists_every_meter();
    void a_changed_tag_renames_the_meter();
    void cancelled_loop_search_keeps_what_it_found();
    void detection_runs_off_the_gui_thread();
    void cancelled_detection_sends_nothing_more();
    void cancelled_read_sends_nothing_more_data();
    void cancelled_read_sends_nothing_more();
    void vortex_line_reaches_screen_log_before_auto_read();
    void auto_read_once_and_screens_kept();
    void auto_read_falls_back_and_survives_errors_data();
    void auto_read_falls_back_and_survives_errors();
    void open_with_empty_list_changes_nothing();
    void missing_screen_class_keeps_window_usable();
    void shipped_screens_for_each_meter_and_level_data();
    void shipped_screens_for_each_meter_and_level();
    void driver_failure_lines_reach_shown_connection_log();
};

// Each row follows the list through two moments: after the start, and after a port is typed and
// the list refreshed. The rows hold three rules: a chosen port that is still listed stays chosen,
// one that is gone gives way to the first of the new list, and an empty list shows COM1 alone.
void TestMainWindow::port_list_data()
{
    QTest::addColumn<QStringList>("at_start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("on_refresh");
    QTest::addColumn<QStringList>("start_items");
    QTest::addColumn<QString>("start_choice");
    QTest::addColumn<QStringList>("refresh_items");
    QTest::addColumn<QString>("refresh_choice");

    const QStringList com1{"COM1"};
    QTest::newRow("no port at all") << QStringList() << QString() << QStringList() << com1 << "COM1" << com1
                                    << "COM1";
    QTest::newRow("chosen port still there") << QStringList{"COM3", "COM4"} << "COM4" << QStringList{"COM2", "COM4"}
                                             << QStringList{"COM3", "COM4"} << "COM3" << QStringList{"COM2", "COM4"}
                                             << "COM4";
    // COM4 is chosen and the refresh finds COM5 and COM6 only, so the choice moves to COM5, the
    // first of the new list.
    QTest::newRow("chosen port gone") << QStringList{"COM3", "COM4"} << "COM4" << QStringList{"COM5", "COM6"}
                                      << QStringList{"COM3", "COM4"} << "COM3" << QStringList{"COM5", "COM6"}
                                      << "COM5";
    // A name typed by hand lasts only until the refresh: /dev/pts/7 is not among the ports found,
    // so the choice returns to COM3.
    QTest::newRow("typed name not listed") << QStringList{"COM3"} << "/dev/pts/7" << QStringList{"COM3"}
                                           << QStringList{"COM3"} << "COM3" << QStringList{"COM3"} << "COM3";
    QTest::newRow("ports all gone") << QStringList{"COM3"} << "COM3" << QStringList() << QStringList{"COM3"}
                                    << "COM3" << com1 << "COM1";
}

void TestMainWindow::port_list()
{
    QFETCH(QStringList, at_start);
    QFETCH(QString, typed);
    QFETCH(QStringList, on_refresh);
    QFETCH(QStringList, start_items);
    QFETCH(QString, start_choice);
    QFETCH(QStringList, refresh_items);
    QFETCH(QString, refresh_choice);

    // The start is checked before anything is typed. Then the listed ports are replaced before the
    // click, because it is the click that makes the window take the new list.
    WindowFixture f(at_start);
    QCOMPARE(items(f.window->port_row->com_selector), start_items);
    QCOMPARE(f.window->port_row->com_selector->currentText(), start_choice);

    f.window->port_row->choose_port(typed);
    f.listed_ports = on_refresh;
    QTest::mouseClick(f.window->port_row->refresh_ports_btn, Qt::LeftButton);
    QCOMPARE(items(f.window->port_row->com_selector), refresh_items);
    QCOMPARE(f.window->port_row->com_selector->currentText(), refresh_choice);
}

// Each row names a case that connect_failure() sets up, the exact log it must leave, and the
// number of links opened. That number includes the link of COM2, connected beforehand: 1 means
// that no second link came into being, 2 that COM9 was opened and then given up.
void TestMainWindow::connect_failure_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("ports_opened");

    const QString dup = QStringLiteral("⚠️ Прибор с адресом %1 уже добавлен");
    // Builds the address the log is expected to show: type and ID as spaced capital hex. The last
    // ID byte is set to 7 to match the meter the test plugs into COM2, so for the electromagnetic
    // meter the text ends in "01 E2 07".
    const auto address_hex = [](DeviceKind kind) {
        sim::State s = sim::Instrument(kind).state();
        s.device_id[2] = 7;
        return QString::fromLatin1((s.device_type + s.device_id).toHex(' ')).toUpper();
    };
    QTest::newRow("port cannot be opened")
        << "no port" << QStringList{PORT_LINE.arg("COM9"), QStringLiteral("❌ Не удалось открыть COM9"),
                                  QStringLiteral("❌ Причина: нет такого порта")}
                      << 1;
    QTest::newRow("no instrument answers") << "silent" << QStringList{PORT_LINE.arg("COM9"), PORT_OPEN, NO_ANSWER}
                                           << 2;
    // The port opens and the meter answers, yet no entry is added: a duplicate is known by the
    // meter's address, not by the port it was found on.
    QTest::newRow("electromagnetic meter already listed")
        << "duplicate electromag" << QStringList{PORT_LINE.arg("COM9"), PORT_OPEN, dup.arg(address_hex(DeviceKind::Electromag))} << 2;
    // The line about the vortex meter comes before the refusal, so the kind of meter is announced
    // even when the meter turns out to be listed already.
    QTest::newRow("vortex meter already listed")
        << "duplicate vortex"
        << QStringList{PORT_LINE.arg("COM9"), PORT_OPEN, VORTEX_LINE, dup.arg(address_hex(DeviceKind::Vortex))} << 2;
    // Its own port is searched on the session it has: a second open would
    // be refused as if another program held the port.
    QTest::newRow("the listed meter's port again")
        << "same port"
        << QStringList{QStringLiteral("ℹ️ Порт COM2 уже открыт программой: ищу на нём"),
                       dup.arg(address_hex(DeviceKind::Electromag))}
        << 1;
}

void TestMainWindow::connect_failure()
{
    QFETCH(QString, case_name);
    QFETCH(QStringList, lines);
    QFETCH(int, ports_opened);

    WindowFixture f;
    // One good instrument listed first; the failing connect must leave it alone.
    const DeviceKind kind = case_name == "duplicate vortex" ? DeviceKind::Vortex : DeviceKind::Electromag;
    // The 7 here must stay the same as the one in address_hex() of the data table, or the expected
    // duplicate line would name another address.
    f.plug("COM2", kind, 7);
    f.connect_to("COM2");
    QCOMPARE(f.window->devices.size(), std::size_t(1));
    // The log is hidden after a good connect, so finding it shown further down can only come from
    // the failing one.
    QVERIFY(!f.window->prelog->shown());

    // The cases differ in what is behind COM9: a meter that keeps silent, or the very instrument
    // of COM2 reached through a second port, which therefore answers with the same address. For
    // "no port" nothing is plugged in, and the opening itself fails.
    if (case_name == "silent")
        f.plug("COM9", DeviceKind::Electromag)->faults().silent = true;
    else if (case_name.startsWith("duplicate"))
        f.instruments["COM9"] = f.instruments["COM2"];
    f.connect_to(case_name == "same port" ? "COM2" : "COM9");

    // The stored lines and the text on display are both compared, since either could go wrong
    // without the other.
    QCOMPARE(f.window->prelog->lines(), lines);
    QCOMPARE(f.window->prelog->text->toPlainText(), lines.join('\n'));
    QVERIFY(f.window->prelog->shown());
    QCOMPARE(f.window->devices.size(), std::size_t(1));
    QCOMPARE(f.window->port_row->device_selector->count(), 1);
    QCOMPARE(f.links.size(), ports_opened);
    QVERIFY(!f.links.first()->closed);          // the listed entry keeps its port
    // Only the rows with a second link may be checked here. With one link, last() is the link of
    // COM2, which has to stay open. The closing may come after the connect has returned, hence the
    // waiting form.
    if (ports_opened == 2)
        QTRY_VERIFY(f.links.last()->closed);    // the port opened for the failed connect is given up
}

// The text {port} in a reason is replaced by the real port name in the test, because the name of a
// pseudo-terminal is known only at run time.
void TestMainWindow::port_refusal_gives_platform_reason_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("reason");     // the system's reason in Russian; empty: whatever it says
    QTest::addColumn<bool>("access_denied");

    QTest::newRow("no such device") << false << "порт не найден" << false;
    QTest::newRow("held by another program") << true << "порт {port} занят другой программой" << false;
}

// The real serial port: the system's reason, in Russian, reaches the console
// and the connection log, with a hint when access itself was refused.
void TestMainWindow::port_refusal_gives_platform_reason()
{
    QFETCH(bool, held);
    QFETCH(QString, reason);
    QFETCH(bool, access_denied);

    // A new temporary directory is empty, so the path ttyNONE inside it is sure not to exist.
    QTemporaryDir dir;
    PtyPair pty;
    const QString port = held ? pty.slave_name() : dir.filePath("ttyNONE");
    // Holds the port open for the whole test. Were the holder released before the connect, the row
    // "held by another program" would find the port free.
    std::unique_ptr<QSerialPortLink> holder;
    if (held)
        holder = std::make_unique<QSerialPortLink>(port);

    // Only the port list is replaced. The opening of ports is left at its default, so the connect
    // meets the operating system and not a simulated link.
    RootAppParts parts;
    parts.list_ports = [] { return QStringList(); };
    RootApp window(parts);
    window.port_row->choose_port(port);
    // Has to exist before the connect, since the error line is written to the console while the
    // connect runs.
    ConsoleRecorder console;
    connect_and_wait(window);

    const QStringList errors = console.lines.filter("[ERROR]");
    QCOMPARE(errors.size(), 1);
    const QString prefix = QStringLiteral("[ERROR] Не удалось открыть %1: ").arg(port);
    QVERIFY2(errors[0].startsWith(prefix), qPrintable(errors[0]));
    // What follows the fixed prefix is the reason alone. It is kept to be compared again below
    // with the connection log, which must give the same reason in the same words.
    const QString said = errors[0].mid(prefix.size());
    // One small Cyrillic letter is enough to show that the reason was put into Russian and is not
    // the system's own English text.
    QVERIFY2(said.contains(QRegularExpression("[а-яё]")), qPrintable(said));
    if (!reason.isEmpty())
        QCOMPARE(said, reason.replace("{port}", port));

    const QString hint = QStringLiteral(" (нет доступа к порту: пользователь не входит в группу dialout)");
    QCOMPARE(window.prelog->lines(),
             (QStringList{PORT_LINE.arg(port), QStringLiteral("❌ Не удалось открыть %1").arg(port),
                          QStringLiteral("❌ Причина: ") + said + (access_denied ? hint : QString())}));
    QVERIFY(window.prelog->shown());
    QVERIFY(window.devices.empty());
}

void TestMainWindow::connect_adds_entry_and_leaves_no_screen_shown()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Vortex, 2);
    f.connect_to("COM1");
    // The first meter's screen is opened so that the second connect has something to hide. Without
    // it, the check below for no shown screen would prove nothing.
    f.window->open_selected_device_gui();
    QVERIFY(f.window->current_frame);

    f.connect_to("COM2");
    QVERIFY(!f.window->prelog->shown());
    QVERIFY(f.window->prelog->lines().isEmpty());
    QCOMPARE(items(f.window->port_row->device_selector),
             (QStringList{"Сорвел-А FT-101 · ID 01E201 · адрес 0 · COM1", "Кредан-А FV-205 · ID 02A302 · адрес 0 · COM2"}));
    // The meter just connected becomes the selected entry, although the first one was selected and
    // shown before.
    QCOMPARE(f.window->port_row->device_selector->currentIndex(), 1);
    QVERIFY(!f.window->current_frame);          // the new entry's screen waits for "▶"
    QVERIFY(f.screen(0)->isHidden());
    const DeviceEntry &vortex = f.window->devices.at(1);
    QVERIFY(dynamic_cast<VortexDevice *>(vortex.device.get()));
    // The device_id of the info is not the ID shown in the list: here it is C2D9, while the
    // entry's name says 02A302. The two must not be used for one another.
    QCOMPARE(vortex.info.device_id, QStringLiteral("C2D9"));
    // Only the vortex entry carries a message about its type. The electromagnetic one holds no
    // value at all, which is different from an empty text.
    QCOMPARE(vortex.type_switch_msg, std::optional<QString>(VORTEX_LINE));
    QCOMPARE(f.window->devices.at(0).type_switch_msg, std::optional<QString>());

    // Choosing the first entry again shows its screen as it was, without reading.
    f.window->port_row->device_selector->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), the signal of a user's choice, so the
    // handler is called directly.
    f.window->on_device_selected();
    QCOMPARE(f.window->current_frame, static_cast<ReaderFrame *>(f.screen(0)));
    // The single call is the read made when the screen was first opened. Coming back to the screen
    // must not add a second one.
    QCOMPARE(f.screen(0)->calls.size(), 1);
}

void TestMainWindow::same_model_twice_gives_two_entries()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Electromag, 2);
    f.connect_to("COM1");
    f.connect_to("COM2");
    // Told apart by their ID and port.
    QCOMPARE(items(f.window->port_row->device_selector),
             (QStringList{"Сорвел-А FT-101 · ID 01E201 · адрес 0 · COM1", "Сорвел-А FT-101 · ID 01E202 · адрес 0 · COM2"}));
    // Each driver must hold the address of its own instrument. Two meters of one model differ only
    // in the ID part, so a mix-up would not show in the type or the tag.
    QCOMPARE(f.window->devices.at(1).device->address,
             std::optional<QByteArray>(f.instruments["COM2"]->state().device_type + f.instruments["COM2"]->state().device_id));
    // The second connect must leave the first meter's port open: both entries stay usable at the
    // same time.
    QVERIFY(!f.links.at(0)->closed);
    QVERIFY(!f.links.at(1)->closed);
}

// A tag read or written anew names the meter anew, in the device list and
// on its screen; the other meter keeps its name.
void TestMainWindow::a_changed_tag_renames_the_meter()
{
    WindowFixture f;
    const auto meter = f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Electromag, 2);
    f.connect_to("COM1");
    f.connect_to("COM2");
    // After two connects the second meter is the selected one, so the first has to be chosen
    // before its screen can be opened.
    f.window->port_row->device_selector->setCurrentIndex(0);
    f.window->open_selected_device_gui();
    const QString other = QStringLiteral("Сорвел-А FT-101 · ID 01E202 · адрес 0 · COM2");
    QCOMPARE(f.screen(0)->title(), QStringLiteral("Сорвел-А FT-101 · ID 01E201 · адрес 0 · COM1"));

    // Changing the simulated meter's state alone tells the window nothing. The new name appears
    // only once the tag is read through the driver on the next line.
    meter->state().tag = QStringLiteral("FT-777");
    QCOMPARE(f.window->devices.at(0).device->read_tag_text(), std::optional<QString>("FT-777"));
    const QString read = QStringLiteral("Сорвел-А FT-777 · ID 01E201 · адрес 0 · COM1");
    QCOMPARE(items(f.window->port_row->device_selector), (QStringList{read, other}));
    QCOMPARE(f.screen(0)->title(), read);

    auto *driver = dynamic_cast<ElectromagDevice *>(f.window->devices.at(0).device.get());
    QVERIFY(driver);
    // The tag goes out in small letters and the name must come back as FT-900, so the list has to
    // follow the tag in the form the meter keeps and not the text handed to the driver.
    QVERIFY(driver->write_tag_serial(QStringLiteral("ft-900"), QStringLiteral("123456"), std::nullopt));
    // As the meter holds it: packed ASCII keeps capitals only.
    const QString written = QStringLiteral("Сорвел-А FT-900 · ID 01E201 · адрес 0 · COM1");
    QCOMPARE(items(f.window->port_row->device_selector), (QStringList{written, other}));
    QCOMPARE(f.screen(0)->title(), written);
    // The name kept in the entry is checked as well as the two places that display it, so that all
    // three stay in step.
    QCOMPARE(f.window->devices.at(0).name, written);
}

// «Искать все приборы на линии»: every meter on the loop is an entry of its
// own, named by model, tag, ID, address and port; all share the port's one session,
// and each entry's screen talks to its own meter.
void TestMainWindow::whole_loop_search_lists_every_meter()
{
    // Each "kind@address" puts one meter on the loop: "vortex@4" appears in the list as the
    // Кредан-А with ID 001004 and address 4. The entries come in the order of the addresses
    // searched.
    WindowFixture f;
    f.loops["COM5"] = loop_of({"electromag@1", "vortex@4", "electromag@9"});
    f.window->port_row->whole_loop_box->setChecked(true);
    f.connect_to("COM5");
    QCOMPARE(items(f.window->port_row->device_selector),
             (QStringList{"Сорвел-А FT-101 · ID 001001 · адрес 1 · COM5", "Кредан-А FV-205 · ID 001004 · адрес 4 · COM5",
                          "Сорвел-А FT-101 · ID 001009 · адрес 9 · COM5"}));
    // One link for three entries: the port is opened once, and the first and last entries hold the
    // same session. A session for each entry would need the port opened again while it is in use.
    QCOMPARE(f.links.size(), 1);
    QCOMPARE(f.window->devices.at(0).session, f.window->devices.at(2).session);
    QVERIFY(dynamic_cast<VortexDevice *>(f.window->devices.at(1).device.get()));

    // The vortex meter's entry opens its screen and its driver is answered
    // by the vortex meter: only the meter addressed answers on a loop.
    sim::Instrument &vortex = f.loops["COM5"]->at(1);
    f.window->port_row->device_selector->setCurrentIndex(1);
    f.window->open_selected_device_gui();
    QVERIFY(f.screen(1));
    QCOMPARE(f.window->devices.at(1).device->address,
             std::optional<QByteArray>(vortex.state().device_type + vortex.state().device_id));
    // An answer here proves that the frame carried the address of the vortex meter, since the two
    // electromagnetic meters share the line with it.
    QVERIFY(f.window->devices.at(1).device->read_command_3());

    // Without the box, «Подключить» stops at the first meter that answers.
    WindowFixture first;
    // The second fixture leaves the box unticked. The meter at address 4 is on the loop too, yet
    // only the one at address 1 is listed, as the search ends with the first answer.
    first.loops["COM5"] = loop_of({"electromag@1", "vortex@4"});
    first.connect_to("COM5");
    QCOMPARE(items(first.window->port_row->device_selector), QStringList{"Сорвел-А FT-101 · ID 001001 · адрес 1 · COM5"});
}

// «Отмена» during the search of a loop keeps the meters found before it.
void TestMainWindow::cancelled_loop_search_keeps_what_it_found()
{
    WindowFixture f;
    f.loops["COM5"] = loop_of({"electromag@1", "vortex@4", "electromag@9"});
    f.window->port_row->whole_loop_box->setChecked(true);
    // The cancel is arranged beforehand because connect_to() comes back only when the search is
    // over. Step 6 lies past the meters at 1 and 4 and before the one at 9, so two entries are
    // expected.
    cancel_at(*f.window, 6);
    f.connect_to("COM5");
    QCOMPARE(f.window->devices.size(), std::size_t(2));
    QCOMPARE(f.window->devices.at(1).info.polling_addr, 4);
    // Every meter hears every frame on the loop: the polls of addresses 0 to 5, nothing after.
    QCOMPARE(f.loops["COM5"]->at(2).requests().size(), 6);
    // Unlike a search that found nothing, this one must keep its port open: the two entries found
    // still talk through it.
    QVERIFY(!f.links.first()->closed);
}

// Presses «Отмена» as soon as the operation bar shows step `at`.
void TestMainWindow::cancelled_detection_sends_nothing_more()
{
    // A silent meter keeps the search going from one address to the next, which leaves time for
    // the cancel to fall in the middle.
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag)->faults().silent = true;
    cancel_at(*f.window, 3);
    f.connect_to("COM1");
    // Addresses 0, 1 and 2 were polled; the cancel came before address 3.
    QCOMPARE(f.instruments["COM1"]->requests().size(), 3);
    QCOMPARE(f.window->prelog->lines().last(), QStringLiteral("⚠️ Поиск прибора прерван"));
    QVERIFY(f.window->devices.empty());
    // No entry was made, so nothing needs the port and it is closed. This and the hiding of the
    // bar may happen a little after the connect returns, so both are waited for.
    QTRY_VERIFY(f.links.first()->closed);
    QTRY_VERIFY(f.window->operation_bar->isHidden());
}

// The step of the cancel also shows in the expected line of the read sequence: stopped at step 2,
// the log says that 2 blocks were read. The line of the full read has no count, so its step only
// has to fall inside the reading.
void TestMainWindow::cancelled_read_sends_nothing_more_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<bool>("full_read");   // else the screen's first read sequence
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("line");     // %1 the sequence's blocks
    const QString sequence = QStringLiteral("⚠️ Чтение прервано: прочитано блоков 2 из %1");
    const QString full_read = QStringLiteral("⚠️ Полное чтение прервано: ничего не сохранено");
    QTest::newRow("read sequence, electromag") << DeviceKind::Electromag << false << 2 << sequence;
    QTest::newRow("read sequence, vortex") << DeviceKind::Vortex << false << 2 << sequence;
    QTest::newRow("full read, electromag") << DeviceKind::Electromag << true << 3 << full_read;
    QTest::newRow("full read, vortex") << DeviceKind::Vortex << true << 5 << full_read;
}

// «Отмена» in the middle of a screen's reading: the block or step under way
// is the last one sent, and the log says where the reading stopped.
void TestMainWindow::cancelled_read_sends_nothing_more()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, full_read);
    QFETCH(int, at);
    QFETCH(QString, line);
    // The real screens are needed here, because the test follows the frames they send and the
    // lines they write in their own log.
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    auto meter = f.plug("COM1", kind);
    bool asked_path = false;
    // Stands in for the save dialog: it notes that it was asked and returns no path. A cancelled
    // full read must never get as far as asking.
    const ReportSaveDialog ask_path = [&asked_path](const QString &) {
        asked_path = true;
        return std::optional<QString>();
    };
    // The full read starts from a service screen, and opening that screen begins a read of its
    // own. That read has to finish first, or its frames would mix with those counted below. For
    // the plain sequence the meter is only connected, because opening the screen is the reading
    // under test.
    if (full_read) {
        f.open_screen("COM1", true);
        QTRY_VERIFY_WITH_TIMEOUT(!read_sequence_running(f.window->current_frame), 20000);
        if (auto *screen = qobject_cast<ElectromagExpReaderFrame *>(f.window->current_frame))
            screen->ask_save_path = ask_path;
        if (auto *screen = qobject_cast<VortexExpReaderFrame *>(f.window->current_frame))
            screen->ask_save_path = ask_path;
    } else {
        f.connect_to("COM1");
    }
    // The third argument tells the two operations apart by their text on the bar, so the cancel is
    // pressed in the one under test.
    cancel_at(*f.window, at, full_read ? QStringLiteral("Полное чтение") : QStringLiteral("Чтение экрана"));
    // The -1 stays if the button is never pressed, and the check for a count above 0 then fails.
    // Without it a reading that ran to its end could pass for a cancelled one.
    int sent_at_cancel = -1;
    int steps = 0;
    // Both numbers are taken at the moment of the click. The count of requests then includes the
    // block under way, so any later growth means that something was sent after the cancel.
    QObject::connect(f.window->operation_bar->cancel_button(), &QPushButton::clicked, f.window.get(), [&] {
        sent_at_cancel = int(meter->requests().size());
        steps = f.window->operation_bar->progress_bar()->maximum();
    });

    if (full_read)
        QTest::mouseClick(f.window->read_all_save_btn, Qt::LeftButton);
    else
        f.window->open_selected_device_gui();
    QTRY_VERIFY_WITH_TIMEOUT(!read_sequence_running(f.window->current_frame), 20000);
    settle();

    QVERIFY(sent_at_cancel > 0);
    // There must have been more steps than the one cancelled at, or the reading would have been at
    // its end and not in the middle.
    QVERIFY(steps > at);
    QCOMPARE(f.window->current_frame->log()->toPlainText().split('\n').last(), full_read ? line : line.arg(steps));
    QVERIFY(!asked_path);
    QTRY_VERIFY(f.window->operation_bar->isHidden());
    // Leaves time for a late frame to go out, so that the comparison after it can catch one.
    QTest::qWait(200);
    QCOMPARE(meter->requests().size(), sent_at_cancel);
    QCOMPARE(f.links.last()->writes_on_gui_thread, 0);
}

// «Сохранить конфигурацию…», «Сравнить с файлом…» and «Прочитать всё и
// сохранить» act on the meter whose screen is shown: with none shown (another
// entry selected, its screen not open yet) they cannot be pressed.
void TestMainWindow::meter_actions_need_a_shown_screen()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.plug("COM2", DeviceKind::Vortex);
    // The first meter is opened at the service level, so the full-read button belongs to the
    // screen too and can be checked with the other two.
    f.open_screen("COM1", true);
    f.connect_to("COM2");
    QCOMPARE(f.window->devices.size(), std::size_t(2));
    // Gives the state of the save, compare and full-read buttons in that order, so one comparison
    // covers all three.
    const auto enabled = [&f] {
        return QList<bool>{f.window->config_actions->save_btn->isEnabled(),
                           f.window->config_actions->compare_btn->isEnabled(),
                           f.window->read_all_save_btn->isEnabled()};
    };
    // As the user picks from the list.
    const auto pick = [&f](int index) {
        // Setting the index does not emit activated() by itself; a user's pick does both, so the
        // signal is sent by hand.
        f.window->port_row->device_selector->setCurrentIndex(index);
        emit f.window->port_row->device_selector->activated(index);
    };
    pick(1);   // its screen not open
    QVERIFY(!f.window->current_frame);
    // The buttons may follow the change of screen with a delay, so their state is waited for and
    // not read at once.
    QTRY_COMPARE(enabled(), (QList<bool>{false, false, false}));
    pick(0);
    QVERIFY(f.window->current_frame);
    QTRY_COMPARE(enabled(), (QList<bool>{true, true, true}));
}

// «Лог подключения», shown for what went wrong, folds to its title row when a
// meter's screen is shown, so that the screen keeps its height; «Показать»
// brings its lines back, and a new problem shows them again.
void TestMainWindow::connection_log_folds_for_a_screen()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    // The window has to be really shown: isVisible(), used further down, is false for any child of
    // a window that is not.
    f.window->show();
    f.connect_to("COM1");
    f.window->prelog->tell({QStringLiteral("⚠️ что-то пошло не так")});
    QVERIFY(f.window->prelog->shown() && !f.window->prelog->folded());
    // The height is taken before the fold, to be the measure for it: folded, the log must ask for
    // less than half of it.
    const int unfolded = f.window->prelog->sizeHint().height();
    f.window->open_selected_device_gui();
    QTRY_VERIFY(f.window->current_frame);
    QVERIFY(f.window->prelog->shown());
    QVERIFY(f.window->prelog->folded());
    QVERIFY(f.window->prelog->text->isHidden());
    QCOMPARE(f.window->prelog->fold_button->text(), QString("Показать"));
    QVERIFY(f.window->prelog->sizeHint().height() < unfolded / 2);
    QTest::mouseClick(f.window->prelog->fold_button, Qt::LeftButton);
    QVERIFY(!f.window->prelog->folded());
    QVERIFY(f.window->prelog->text->isVisible());
    QCOMPARE(f.window->prelog->fold_button->text(), QString("Свернуть"));
    // Folded once more by hand, so that the new line has something to unfold. Had the log stayed
    // open, the last check would pass whatever tell() does.
    QTest::mouseClick(f.window->prelog->fold_button, Qt::LeftButton);
    f.window->prelog->tell({QStringLiteral("❌ ещё одна беда")});
    QVERIFY(!f.window->prelog->folded());
}

void TestMainWindow::detection_runs_off_the_gui_thread()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag)->faults().silent = true;
    f.connect_to("COM1");
    // Nothing answers, so the search tries each polling address from 0 to 15 once, which makes 16
    // requests.
    QCOMPARE(f.instruments["COM1"]->requests().size(), 16);
    QCOMPARE(f.links.first()->writes_on_gui_thread, 0);
    // A wait cursor left set after the search would stay over the whole application.
    QVERIFY(!QApplication::overrideCursor());
    // The progress went through every polling address.
    QCOMPARE(f.window->operation_bar->progress_bar()->maximum(), 16);
    QCOMPARE(f.window->operation_bar->progress_bar()->value(), 15);
    // The text names the address; the count is the bar's alone, so the two never disagree.
    QCOMPARE(f.window->operation_bar->text_label()->text(), QString("Поиск прибора: адрес опроса 15"));
}

void TestMainWindow::vortex_line_reaches_screen_log_before_auto_read()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Vortex);
    ConsoleRecorder console;
    f.connect_to("COM1");
    QVERIFY(console.lines.contains(VORTEX_LINE));

    QTest::mouseClick(f.window->port_row->open_gui_btn, Qt::LeftButton);
    // A recorded call is the name of the read, a bar, and the text the screen's log held at that
    // moment. Finding the vortex line after the bar proves that it was written before the read
    // began, which a look at the log afterwards could not show.
    QCOMPARE(f.screen(0)->calls, QStringList{"read_all | " + VORTEX_LINE});
    QVERIFY(f.screen(0)->detected_info);
    QCOMPARE(f.screen(0)->detected_info->model, QStringLiteral("Кредан-А"));
}

void TestMainWindow::auto_read_once_and_screens_kept()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Electromag, 2);
    f.connect_to("COM1");
    f.connect_to("COM2");

    ConsoleRecorder console;
    f.window->port_row->device_selector->setCurrentIndex(0);
    f.window->on_device_selected();
    f.window->open_selected_device_gui();
    // The comparison is exact, so it also proves that opening the screen put no warning or error
    // on the console.
    QCOMPARE(console.lines, (QStringList{"[DEBUG] open_selected_device_gui: index=0, total_devices=2",
                                         "[DEBUG] Creating GUI for device 0", "[DEBUG] GUI created, now showing",
                                         "[DEBUG] GUI shown successfully"}));
    // The pointer is kept to show later that the same screen object comes back, and not a new one
    // that looks alike.
    RecordingScreen *first = f.screen(0);
    QCOMPARE(first->calls, QStringList{"read_all | "});
    QCOMPARE(first->driver, f.window->devices.at(0).device);   // built on the entry's own driver
    QVERIFY(!f.screen(1));

    f.window->port_row->device_selector->setCurrentIndex(1);
    f.window->on_device_selected();
    // Selecting an entry without a screen hides the one on display and builds nothing. The second
    // screen comes only with the call to open it.
    QVERIFY(!f.window->current_frame);          // no screen yet for the second entry
    QVERIFY(first->isHidden());
    f.window->open_selected_device_gui();
    QCOMPARE(f.window->current_frame, static_cast<ReaderFrame *>(f.screen(1)));

    f.window->port_row->device_selector->setCurrentIndex(0);
    f.window->open_selected_device_gui();       // made before: shown again, not read again
    QCOMPARE(f.window->current_frame, static_cast<ReaderFrame *>(first));
    QCOMPARE(f.screen(0), first);
    // Still the one read from the first opening, though the screen has since been hidden and
    // opened again.
    QCOMPARE(first->calls.size(), 1);
    QVERIFY(f.screen(1)->isHidden());
}

// The rows cover the choice of the first read: read_all where the screen offers it, otherwise
// read_device_info. A failing read_all is reported and not replaced by the other.
void TestMainWindow::auto_read_falls_back_and_survives_errors_data()
{
    QTest::addColumn<bool>("offer_read_all");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("warning");

    QTest::newRow("read_all") << true << false << "read_all" << QString();
    QTest::newRow("read_device_info when read_all is not offered") << false << false << "read_device_info"
                                                                    << QString();
    QTest::newRow("a failing read is reported") << true << true << "read_all"
                                                << "[WARNING] Auto-read on open failed: прибор занят";
}

void TestMainWindow::auto_read_falls_back_and_survives_errors()
{
    QFETCH(bool, offer_read_all);
    QFETCH(bool, fail);
    QFETCH(QString, call);
    QFETCH(QString, warning);

    WindowFixture f;
    // The switches belong to the class and not to one screen, because the screen does not exist
    // yet. They must be set before the opening, which builds the screen and reads at once.
    RecordingScreen::offer_read_all = offer_read_all;
    RecordingScreen::fail_reads = fail;
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    ConsoleRecorder console;
    f.window->open_selected_device_gui();

    QCOMPARE(f.screen(0)->calls, QStringList{call + " | "});
    // The screen stays the current one even after a failed read, so the user can try again from
    // it.
    QCOMPARE(f.window->current_frame, static_cast<ReaderFrame *>(f.screen(0)));
    QCOMPARE(console.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
    QVERIFY(!QApplication::overrideCursor());
}

void TestMainWindow::open_with_empty_list_changes_nothing()
{
    WindowFixture f;
    ConsoleRecorder console;
    QTest::mouseClick(f.window->port_row->open_gui_btn, Qt::LeftButton);
    // An empty list gives the index -1. The opening has to stop there, before the access level is
    // locked or a screen is built.
    QCOMPARE(console.lines, (QStringList{"[DEBUG] open_selected_device_gui: index=-1, total_devices=0",
                                         "[DEBUG] Invalid index, returning"}));
    QVERIFY(!f.window->access_panel->locked());
    QVERIFY(!f.window->current_frame);
}

void TestMainWindow::missing_screen_class_keeps_window_usable()
{
    RootAppParts parts;
    auto instrument = std::make_shared<sim::Instrument>(DeviceKind::Vortex);
    parts.open_port = [&](const QString &) { return std::make_shared<sim::SimLink>(instrument); };
    parts.list_ports = [] { return QStringList{"COM1"}; };
    // Only the electromagnetic meter has a screen in this table, while the instrument on the port
    // is a vortex meter, so the opening finds nothing to build.
    parts.user_screens = {{DriverClass::Electromag, user_screen<ElectromagDevice, RecordingScreen>()}};
    RootApp window(parts);
    connect_and_wait(window);
    ConsoleRecorder console;
    window.open_selected_device_gui();

    QCOMPARE(console.lines.filter("[ERROR]"),
             QStringList{"[ERROR] Failed to open GUI: для прибора «Кредан-А» на этом уровне доступа нет экрана"});
    // The meter stays listed without a screen. The level must not be locked and the wait cursor
    // must be gone, or the failed opening would leave the window stuck.
    QVERIFY(!window.devices.at(0).gui);
    QVERIFY(!window.current_frame);
    QVERIFY(!window.access_panel->locked());
    QVERIFY(!QApplication::overrideCursor());
}

void TestMainWindow::shipped_screens_for_each_meter_and_level_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("screen_class");

    QTest::newRow("electromagnetic, user level") << DeviceKind::Electromag << ACCESS_USER << "ElectromagReaderFrame";
    QTest::newRow("vortex, user level") << DeviceKind::Vortex << ACCESS_USER << "VortexReaderFrame";
    QTest::newRow("electromagnetic, service level") << DeviceKind::Electromag << ACCESS_SERVICE
                                                    << "ElectromagExpReaderFrame";
    QTest::newRow("vortex, service level") << DeviceKind::Vortex << ACCESS_SERVICE << "VortexExpReaderFrame";
}

// The program's own screen tables: each meter gets its screen at each level,
// and the full-read button appears with the service screens only.
void TestMainWindow::shipped_screens_for_each_meter_and_level()
{
    QFETCH(DeviceKind, kind);
    QFETCH(QString, level);
    QFETCH(QString, screen_class);

    auto instrument = std::make_shared<sim::Instrument>(kind);
    RootAppParts parts;
    parts.open_port = [&](const QString &) { return std::make_shared<sim::SimLink>(instrument); };
    parts.list_ports = [] { return QStringList{"COM1"}; };
    // The verdict is decided here, so the service rows do not depend on a password set up on the
    // machine that runs the tests.
    parts.check_password = [](const QString &typed) {
        return typed == QStringLiteral("4321") ? ServicePassword::Verdict::Match : ServicePassword::Verdict::Mismatch;
    };
    RootApp window(parts);
    window.show();
    connect_and_wait(window);
    // The handler is called directly after the level is set, and before the password is typed, so
    // that the panel has already taken the new level.
    window.access_panel->selector->setCurrentText(level);
    window.access_panel->on_level_changed();
    if (level == ACCESS_SERVICE)
        window.access_panel->password_entry->setText("4321");
    QTest::mouseClick(window.port_row->open_gui_btn, Qt::LeftButton);
    // The opening may go on after the click while the password is checked, so the screen is looked
    // at only once the panel is no longer busy.
    QTRY_VERIFY(!window.access_panel->busy());

    ReaderFrame *screen = window.devices.at(0).gui;
    QVERIFY(screen);
    // The name comes from the object's own meta-object, so it is the class really built, although
    // the entry keeps it as a plain ReaderFrame.
    QCOMPARE(QString::fromLatin1(screen->metaObject()->className()), screen_class);
    QCOMPARE(window.current_frame, screen);
    QVERIFY(screen->isVisible());
    QCOMPARE(window.read_all_save_btn->isVisible(), level == ACCESS_SERVICE);
    QCOMPARE(window.access_panel->level_label->text(), level);
}

void TestMainWindow::driver_failure_lines_reach_shown_connection_log()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    f.connect_to("COM1");                       // a duplicate: the log is left shown
    QVERIFY(f.window->prelog->shown());
    // The duplicate has already left lines in the log. They are set aside so that only those the
    // driver adds are compared.
    const QStringList before = f.window->prelog->lines();

    ConsoleRecorder console;
    // The first call has an answer without a request, the second a request without an answer. The
    // connection log still writes a pair of lines for each, with nothing after the arrow where a
    // part is absent, so two calls add four lines.
    f.window->devices.at(0).device->log(std::nullopt, QStringLiteral("❌ Команда 15 не найдена в ответе"));
    f.window->devices.at(0).device->log(QStringLiteral("ff 82"), QString());
    const QStringList added{"📤 ", "📥 ❌ Команда 15 не найдена в ответе", "📤 ff 82", "📥 "};
    QCOMPARE(f.window->prelog->lines().mid(before.size()), added);
    // The console gives a message a line of its own: no frame went out.
    QCOMPARE(console.lines, (QStringList{"❌ Команда 15 не найдена в ответе", "📤 ff 82", "📥 "}));

    f.window->prelog->hide();
    f.window->devices.at(0).device->log(QStringLiteral("ff 82"), QStringLiteral("ff 86"));
    // A hidden log takes no more lines: the exchange logged after hide() leaves the count at the
    // old lines plus the four added.
    QCOMPARE(f.window->prelog->lines().size(), before.size() + added.size());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
