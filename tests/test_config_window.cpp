// The configuration from the main window: save, compare and restore on the
// shown meter, the comparison window and the plan asked before a restore.
#include "config/config_file.h"
#include "guis/config_compare_window.h"
#include "guis/monitor_panel.h"
#include "guis/readings_block.h"
#include "guis/reader_frame.h"
#include "guis/read_sequence.h"
#include "request_record.h"
#include "window_fixture.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include "journal/journal_reader.h"

#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using sim::DeviceKind;
// Lets the data tables carry the enum through QVariant. The macro has to stand outside every
// namespace and before add_kinds(), the first code to use the type as a column.
Q_DECLARE_METATYPE(sim::DeviceKind)

namespace {

// The part of the log line shared by every refusal. The trailing space belongs to it, since the
// tests append the reason directly or cut the line at exactly this length.
const QString REFUSED = QStringLiteral("❌ Файл конфигурации не принят: ");

// The window with a meter on COM1 and its screen open, at the service level or the user's.
struct ConfigWindow {
    // The meter is plugged in before its screen is opened, and the hooks are replaced last, so no
    // dialog waits for a user during a test. The hooks capture `this`, so the object must stay
    // where it was built: don't copy or move it.
    ConfigWindow(DeviceKind kind, bool service)
    {
        meter = f.plug("COM1", kind);
        f.open_screen("COM1", service);
        // Replaces the save dialog. The proposed name is only recorded for checking; the file goes
        // to file_path whatever that name is, so later steps know where to find it.
        f.window->config_actions->ask_save_path = [this](const QString &name) {
            proposed_name = name;
            return std::optional<QString>(file_path);
        };
        f.window->config_actions->ask_open_path = [this] { return std::optional<QString>(file_path); };
        // Replaces the question asked before a restore. The plan is copied because a test looks at
        // it after the click has returned, and `answer` is read at the moment of the call, so a
        // test may set it after construction.
        f.window->config_actions->confirm_restore = [this](const ConfigComparison &, const RestorePlan &plan) {
            planned = plan;
            ++confirms;
            return answer;
        };
        // Counts the pause instead of waiting it out, which keeps the tests quick and still shows
        // whether a restore asked for it.
        f.window->config_actions->wait_after_unit_change = [this](HartLink &) { ++waits; };
    }

    QString log() const { return f.window->current_frame->log()->toPlainText(); }
    // As the user clicks: once the button is enabled again, the port free after the last operation.
    void click(QPushButton *button)
    {
        // The button stays disabled while an operation holds the port, and a click on a disabled
        // button would be lost without a sign. A check failing here leaves only this helper; the
        // failure is recorded for the running test.
        QVERIFY(QTest::qWaitFor([button] { return button->isEnabled(); }, 5000));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // The commands the meter received from request `from` on, in order.
    QList<int> commands(int from = 0) const { return long_request_commands(meter->requests().mid(from)); }

    // Saves the meter's configuration in the test's file.
    void save()
    {
        // Works at both levels. The file it leaves is the reference for the later comparison or
        // restore, so its existence is checked at once rather than left to fail further on.
        click(f.window->config_actions->save_btn);
        QVERIFY(QFile::exists(file_path));
    }

    // The meter's tag and upper range changed after the file was saved.
    void change_tag_and_range()
    {
        // Edits the simulated state directly, so no request is recorded for it. Exactly two
        // settings differ from the file afterwards: the electromagnetic meter's range goes from
        // 100 to 50 m³/h, the vortex one's from 60 to 30. TAG_AND_RANGE and the expected "2" in
        // the messages depend on this.
        meter->state().tag = QStringLiteral("XX-1");
        meter->state().upper_range = meter->state().upper_range / 2;
    }

    // Declaration order matters: file_path is initialised from dir, so dir must come before it.
    // Members are destroyed in reverse, so the folder with its file goes before the window
    // fixture.
    WindowFixture f;
    std::shared_ptr<sim::Instrument> meter;
    QTemporaryDir dir;
    QString file_path = dir.filePath("config.json");
    QString proposed_name;
    // Empty until the question is asked, which tells a restore that never got that far from one
    // that was asked about an empty plan.
    std::optional<RestorePlan> planned;
    int confirms = 0;
    int waits = 0;
    bool answer = true;
};

// The labels of the table's rows marked as differing.
QStringList differing_labels(const QTableWidget *table)
{
    // Gathers the labels in table order, so a comparison with a list checks the order, the count
    // and the absence of extra rows together.
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) {
        // A cell that was never filled gives a null item, hence the test before its text is read.
        const QTableWidgetItem *item = table->item(row, 0);
        // A row must be marked twice, by the prefix and by bold type. A marked row in plain type
        // keeps its label but gets a suffix, so the comparison with the expected list fails and
        // the output says why.
        if (item && item->text().startsWith(ConfigCompareWindow::DIFFERS_MARK))
            out << item->text().mid(ConfigCompareWindow::DIFFERS_MARK.size())
                       + (item->font().bold() ? QString() : QStringLiteral(" (не выделено)"));
    }
    return out;
}

// The labels change_tag_and_range() makes differ, in the order of the table and of the restore
// plan. Change the two together.
const QStringList TAG_AND_RANGE{QStringLiteral("Тег"), QStringLiteral("Верхняя граница диапазона")};

// Rows shared by the tests that run on both families. The tag is the one the simulated meter
// starts with; tests needing only the kind leave the other columns unfetched.
void add_kinds()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("tag");
    QTest::newRow("electromag") << DeviceKind::Electromag << "electromag" << "FT-101";
    QTest::newRow("vortex") << DeviceKind::Vortex << "vortex" << "FV-205";
}

} // namespace

// A slot ending in _data gives the rows for the slot it is named after. The tests build their own
// window, meter and folder for each row, so nothing passes between them except
// RecordingScreen::reading_now, which is static and has to be put back.
class TestConfigWindow : public QObject {
    Q_OBJECT
private slots:
    void save_writes_the_meters_configuration_data() { add_kinds(); }
    void save_writes_the_meters_configuration();
    void compare_shows_exactly_the_changed_values_data() { add_kinds(); }
    void compare_shows_exactly_the_changed_values();
    void compare_names_the_long_tag_as_the_screens_do_data() { add_kinds(); }
    void compare_names_the_long_tag_as_the_screens_do();
    void restore_writes_what_differs_data();
    void restore_writes_what_differs();
    void refused_file_sends_nothing_data();
    void refused_file_sends_nothing();
    void value_the_meter_cannot_take_refuses_the_file_data();
    void value_the_meter_cannot_take_refuses_the_file();
    void restore_only_at_the_service_level();
    void restore_is_journaled_data();
    void restore_is_journaled();
    void busy_screen_refuses();
    void screen_reading_the_meter_refuses_data();
    void screen_reading_the_meter_refuses();
    void plan_window_lists_the_writes();
    void cancel_sends_nothing_more_data();
    void cancel_sends_nothing_more();
};

void TestConfigWindow::save_writes_the_meters_configuration()
{
    QFETCH(DeviceKind, kind);
    QFETCH(QString, family);
    QFETCH(QString, tag);
    // The user's level is enough here: saving does not need the service password.
    ConfigWindow w(kind, false);
    w.save();
    const MeterConfig saved = load_config_file(w.file_path);
    // Reading the file back through the loader checks that what was saved is also accepted.
    // std::get throws if the tag was stored as anything but text.
    QCOMPARE(std::get<QString>(saved.values.at(QStringLiteral("tag")).value), tag);
    QCOMPARE(family_key(saved.meter.family), family);
    // The proposed name is family, tag, eight digits and six digits, as in electromag_FT-101_
    // followed by the digits. Neither family nor tag holds a character special to the pattern, so
    // they go in unescaped.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1_%2_\\d{8}_\\d{6}\\.json$").arg(family, tag)).match(w.proposed_name).hasMatch(),
             qPrintable(w.proposed_name));
    // The link counts the writes made on the window's own thread. Zero means the exchange ran
    // elsewhere and could not freeze the interface.
    QCOMPARE(w.f.links.last()->writes_on_gui_thread, 0);
}

void TestConfigWindow::compare_shows_exactly_the_changed_values()
{
    QFETCH(DeviceKind, kind);
    ConfigWindow w(kind, false);
    w.save();
    w.change_tag_and_range();
    // Taken after the save, so that the check of commands below sees those of the comparison
    // alone.
    const int before = w.meter->requests().size();
    w.click(w.f.window->config_actions->compare_btn);

    QVERIFY(w.log().contains(QStringLiteral("⚠️ Отличий от файла: 2")));
    QVERIFY(w.f.window->config_actions->comparison_window);
    const ConfigCompareWindow *shown = w.f.window->config_actions->comparison_window;
    QCOMPARE(shown->windowTitle(), QStringLiteral("Сравнение с файлом конфигурации"));
    QCOMPARE(shown->summary()->text(), QStringLiteral("⚠️ Отличий от файла: 2"));
    QCOMPARE(differing_labels(shown->table()), TAG_AND_RANGE);
    QVERIFY(!shown->table()->accessibleName().isEmpty());
    // The group titles stand above their values.
    QCOMPARE(shown->table()->item(0, 0)->text(), config_group_title(ConfigGroup::Identity));
    // A comparison only reads.
    for (const int command : w.commands(before))
        QVERIFY2(command != 18 && command != 35 && command != 44, qPrintable(QString::number(command)));
}

void TestConfigWindow::compare_names_the_long_tag_as_the_screens_do()
{
    QFETCH(DeviceKind, kind);
    ConfigWindow w(kind, false);
    w.save();
    // The field has a fixed length of 32 characters, so the new text is padded with spaces. The
    // short tag is left alone, which is why exactly one row may differ.
    w.meter->state().long_tag = QByteArray("CHANGED LONG TAG").leftJustified(32, ' ');
    w.click(w.f.window->config_actions->compare_btn);

    QVERIFY(w.f.window->config_actions->comparison_window);
    QCOMPARE(differing_labels(w.f.window->config_actions->comparison_window->table()), QStringList{QStringLiteral("Длинная метка")});
}

void TestConfigWindow::restore_writes_what_differs_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<bool>("answer");
    // The writing commands expected, in order: 18 for the tag, then 44 for the range's unit and 35
    // for its limits. The unit goes first because the limits are sent after the meter has been
    // switched to it. A refused plan expects an empty list.
    QTest::addColumn<QList<int>>("writes");
    QTest::newRow("electromag, written") << DeviceKind::Electromag << true << QList<int>{18, 44, 35};
    QTest::newRow("vortex, written") << DeviceKind::Vortex << true << QList<int>{18, 44, 35};
    QTest::newRow("electromag, cancelled") << DeviceKind::Electromag << false << QList<int>{};
    QTest::newRow("vortex, cancelled") << DeviceKind::Vortex << false << QList<int>{};
}

void TestConfigWindow::restore_writes_what_differs()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, answer);
    QFETCH(QList<int>, writes);
    ConfigWindow w(kind, true);
    w.answer = answer;
    w.save();
    w.change_tag_and_range();
    // What a comparison sends: the reads the restore makes too.
    int before = w.meter->requests().size();
    // The comparison serves as a yardstick: whatever it sends is reading, and is taken out of the
    // restore's commands below.
    w.click(w.f.window->config_actions->compare_btn);
    const QList<int> reads = w.commands(before);

    auto *screen = w.f.screen(0);
    // Opening the screen may already have recorded calls; clearing them leaves only those the
    // restore causes.
    screen->calls.clear();
    before = w.meter->requests().size();
    w.click(w.f.window->config_actions->restore_btn);

    // The plan is asked exactly once and is the same for both answers, so these checks stand
    // outside the branch.
    QCOMPARE(w.confirms, 1);
    QVERIFY(w.planned);
    QStringList planned;
    for (const ConfigRow &row : w.planned->writes)
        planned << row.setting->label;
    QCOMPARE(planned, TAG_AND_RANGE);
    QList<int> sent;
    // Keeps the commands the comparison did not send. Of the whole restore, its reads before and
    // after the writes included, only 18, 44, 35 remain. This works as long as no writing command
    // is among the reads, which the comparison test checks.
    for (const int command : w.commands(before))
        if (!reads.contains(command))
            sent << command;
    QCOMPARE(sent, writes);
    // One unit command is sent, so one pause is expected; a cancelled restore sends none and must
    // not wait.
    QCOMPARE(w.waits, answer ? 1 : 0);
    QCOMPARE(w.f.links.last()->writes_on_gui_thread, 0);
    if (answer) {
        // This line can come only after the meter has been read again and compared with the file,
        // so it confirms the result rather than the sending.
        QVERIFY(w.log().endsWith(QStringLiteral("✅ Конфигурация совпадает с файлом")));
        QCOMPARE(w.meter->state().tag.trimmed(), kind == DeviceKind::Electromag ? "FT-101" : "FV-205");
        // The screen reads again what the meter now holds.
        QCOMPARE(screen->calls.size(), 1);
        QVERIFY(screen->calls.first().startsWith(QStringLiteral("read_all")));
    } else {
        // With the plan refused the meter keeps the changed tag, and the screen has no reason to
        // read again.
        QCOMPARE(w.meter->state().tag.trimmed(), QStringLiteral("XX-1"));
        QVERIFY(screen->calls.isEmpty());
    }
}

void TestConfigWindow::refused_file_sends_nothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("restore");
    // The text breaks off inside a string, so parsing fails before any field is looked at. Both
    // buttons get it, since both load a file.
    QTest::newRow("not JSON, compare") << QByteArray("{\"format\": \"tarvolen-con") << false;
    QTest::newRow("not JSON, restore") << QByteArray("{\"format\": \"tarvolen-con") << true;
    // Well-formed JSON, so it passes parsing and has to be stopped by its format field.
    QTest::newRow("another format, restore") << QByteArray("{\"format\": \"other\", \"version\": 1}") << true;
}

void TestConfigWindow::refused_file_sends_nothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, restore);
    ConfigWindow w(DeviceKind::Electromag, true);
    QFile file(w.file_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Counted after the screen has opened, so a refusal must add nothing to it, not even a read.
    const int before = w.meter->requests().size();
    w.click(restore ? w.f.window->config_actions->restore_btn : w.f.window->config_actions->compare_btn);
    // Only the prefix is fixed here. The next check asks that some reason follows it; the exact
    // wording of reasons is compared in the test of single values.
    QCOMPARE(w.log().split('\n').last().left(REFUSED.size()), REFUSED);
    QVERIFY(w.log().split('\n').last().size() > REFUSED.size());
    QCOMPARE(w.meter->requests().size(), before);
    QCOMPARE(w.confirms, 0);
    QVERIFY(!w.f.window->config_actions->comparison_window);
}

void TestConfigWindow::value_the_meter_cannot_take_refuses_the_file_data()
{
    QTest::addColumn<bool>("vortex");
    QTest::addColumn<QString>("setting");   // "configuration.damping.code": what the edit changes
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("reason");    // what the log's line says after REFUSED
    // The double parameter matters: literals such as 99 are converted here, while streamed
    // straight into the row they would be int and not match the column's type.
    const auto row = [](const char *name, bool vortex, const QString &setting, double value, const QString &reason) {
        QTest::newRow(name) << vortex << setting << value << reason;
    };
    // On the electromagnetic meter damping is a code from a list, so the edit goes to "code". The
    // vortex row further down edits "value", because there damping is a number of its own.
    row("damping code outside the list", false, "configuration.damping.code", 99,
        "«Демпфирование» (configuration.damping): код 99 — такого значения у прибора нет");
    row("pulse weight code outside the list", false, "configuration.pulse_weight.code", 200,
        "«Цена импульса» (configuration.pulse_weight): код 200 — такого значения у прибора нет");
    row("flow direction code outside the list", false, "configuration.flow_direction.code", 2,
        "«Направление потока» (configuration.flow_direction): код 2 — такого значения у прибора нет");
    row("empty pipe code outside the list", false, "configuration.empty_pipe_diagnostics.code", 7,
        "«Диагностика пустой трубы» (configuration.empty_pipe_diagnostics): код 7 — такого значения у прибора нет");
    row("range unit code unknown", false, "configuration.range_unit.code", 56,
        "«Единица диапазона» (configuration.range_unit): код 56 — такого значения у прибора нет");
    // The same code 56 as in the row above, but attached to a number: the message then speaks of
    // the unit of that value instead of the value itself.
    row("number's unit code unknown", false, "configuration.range_upper.unit_code", 56,
        "«Верхняя граница диапазона» (configuration.range_upper): код единицы 56 — такой единицы у прибора нет");
    // Zero is the boundary: the limit must be strictly greater, so it is refused just like the
    // negative limit in the next row.
    row("upper range zero", false, "configuration.range_upper.value", 0,
        "«Верхняя граница диапазона» (configuration.range_upper): 0 — Верхний предел должен быть > 0");
    row("vortex: upper range negative", true, "configuration.range_upper.value", -5,
        "«Верхняя граница диапазона» (configuration.range_upper): -5 — Верхний предел должен быть > 0");
    row("vortex: measuring mode outside the list", true, "configuration.measuring_mode.code", 99,
        "«Режим измерения» (configuration.measuring_mode): код 99 — такого значения у прибора нет");
    // Negative time is refused by the driver's own rule, whose text ends the log line after the
    // value.
    row("vortex: damping negative", true, "configuration.damping.value", -1,
        "«Демпфирование» (configuration.damping): -1 — Время демпфирования не может быть отрицательным");
}

void TestConfigWindow::value_the_meter_cannot_take_refuses_the_file()
{
    QFETCH(bool, vortex);
    QFETCH(QString, setting);
    QFETCH(double, value);
    QFETCH(QString, reason);
    ConfigWindow w(vortex ? DeviceKind::Vortex : DeviceKind::Electromag, true);
    w.save();
    // The saved file with one value edited, the others as the meter holds them.
    QFile file(w.file_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // "configuration.damping.code" becomes group, entry and field, so the edit lands in
    // root["configuration"]["damping"]["code"].
    const QStringList path = setting.split('.');
    QJsonObject group = root.value(path[0]).toObject();
    QJsonObject entry = group.value(path[1]).toObject();
    // Catches a misspelt path, which would otherwise add a stray field and test nothing. unit_code
    // is excepted because an entry may be saved without it.
    QVERIFY2(entry.contains(path[2]) || path[2] == "unit_code", qPrintable(setting));
    // toObject() returns copies, so each level has to be put back into the one above it, innermost
    // first; without that the file would be written unchanged.
    entry.insert(path[2], value);
    group.insert(path[1], entry);
    root.insert(path[0], group);
    // Another value differs too, so that a restore taking the file would write.
    w.change_tag_and_range();
    // WriteOnly empties the file first, so no tail of the earlier text can remain behind the new
    // one.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(root).toJson());
    file.close();

    const int before = w.meter->requests().size();
    w.click(w.f.window->config_actions->restore_btn);
    QCOMPARE(w.log().split('\n').last(), REFUSED + reason);
    // One bad value refuses the whole file: the tag differs as well and could be written, yet
    // nothing is sent and no plan is shown.
    QCOMPARE(w.meter->requests().size(), before);
    QCOMPARE(w.confirms, 0);
}

void TestConfigWindow::restore_only_at_the_service_level()
{
    ConfigWindow user(DeviceKind::Electromag, false);
    // isHidden() tells whether the button itself was hidden, whatever the state of the window
    // around it; isVisible() would also depend on the parents being shown.
    QVERIFY(!user.f.window->config_actions->save_btn->isHidden());
    QVERIFY(!user.f.window->config_actions->compare_btn->isHidden());
    QVERIFY(user.f.window->config_actions->restore_btn->isHidden());
    // Called directly at the user level, the restore does nothing.
    user.save();
    user.change_tag_and_range();
    const int before = user.meter->requests().size();
    // A hidden button cannot be clicked, so the method is called directly. The level must be
    // checked inside it too, before the first read: the request count may not change at all.
    user.f.window->config_actions->restore();
    QCOMPARE(user.meter->requests().size(), before);

    ConfigWindow service(DeviceKind::Electromag, true);
    QVERIFY(!service.f.window->config_actions->restore_btn->isHidden());
}

void TestConfigWindow::busy_screen_refuses()
{
    // A real screen reads itself on opening; until that sequence ends the
    // configuration is not touched.
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    auto meter = f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    f.window->open_selected_device_gui();
    bool asked = false;
    // Returning no path acts as a cancelled file dialog, so compare() ends right after asking.
    // `asked` therefore shows only whether the checks before the dialog were passed.
    f.window->config_actions->ask_open_path = [&asked] {
        asked = true;
        return std::nullopt;
    };
    // Makes sure the opening read is still going on; if it had ended already, the refusal below
    // could not be tested.
    QVERIFY(read_sequence_running(f.window->current_frame));
    f.window->config_actions->compare();
    QVERIFY(!asked);
    QVERIFY(f.window->current_frame->log()->toPlainText().endsWith(
        QStringLiteral("⚠️ Экран ещё читает прибор — с конфигурацией можно работать после этого")));
    QTRY_VERIFY_WITH_TIMEOUT(!read_sequence_running(f.window->current_frame), 20000);
    // Nor while the screen's continuous reading runs.
    MonitorPanel *monitor = f.window->current_frame->readings_block()->monitor();
    // Started only after the opening read has ended, so the refusal that follows comes from the
    // continuous reading, with its own message.
    monitor->start_monitor();
    QVERIFY(monitor->running());
    f.window->config_actions->compare();
    QVERIFY(!asked);
    QVERIFY(f.window->current_frame->log()->toPlainText().endsWith(
        QStringLiteral("⚠️ Идёт непрерывное чтение — остановите его, чтобы обращаться к прибору")));
    monitor->stop_monitor();
    // Stopping takes effect with a delay, so running() is awaited before the last attempt.
    QTRY_VERIFY_WITH_TIMEOUT(!monitor->running(), 10000);
    f.window->config_actions->compare();
    // Shows that the two refusals came from the reading: with it over, the same call reaches the
    // file question.
    QVERIFY(asked);
}

// Names the button to press in the data rows, since a pointer to it exists only once the test has
// built its window.
enum class ConfigAction { Save, Compare, Restore };
Q_DECLARE_METATYPE(ConfigAction)
Q_DECLARE_METATYPE(ReaderFrame::Reading)

void TestConfigWindow::cancel_sends_nothing_more_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<ConfigAction>("action");
    // Together with step_text this picks the moment of cancelling. An empty text leaves the step
    // number to decide alone; the rows that stop during the writes give the text as well.
    QTest::addColumn<int>("at");            // the step of the operation bar at which «Отмена» is clicked
    QTest::addColumn<QString>("step_text");
    QTest::addColumn<QString>("line");      // the log's last line
    QTest::addColumn<QString>("tag");       // the meter's tag afterwards
    QTest::addColumn<bool>("range_written");
    const QString untouched = QStringLiteral("XX-1");
    const QString stopped_reading = QStringLiteral("⚠️ Восстановление прервано: ничего не записано");
    // The count is of settings, not commands: the range takes two commands, 44 and 35, but is one
    // of the two.
    const QString stopped_writing = QStringLiteral("⚠️ Восстановление прервано: записано 1 из 2");
    QTest::newRow("save") << DeviceKind::Electromag << ConfigAction::Save << 3 << QString()
                          << "⚠️ Сохранение конфигурации прервано: файл не записан" << untouched << false;
    QTest::newRow("compare") << DeviceKind::Vortex << ConfigAction::Compare << 2 << QString()
                             << "⚠️ Сравнение прервано" << untouched << false;
    QTest::newRow("restore, reading") << DeviceKind::Electromag << ConfigAction::Restore << 4 << QString()
                                      << stopped_reading << untouched << false;
    // The tag is written, the range not.
    QTest::newRow("restore, writing, electromag") << DeviceKind::Electromag << ConfigAction::Restore << 1
                                                  << "запись" << stopped_writing << "FT-101" << false;
    QTest::newRow("restore, writing, vortex") << DeviceKind::Vortex << ConfigAction::Restore << 1 << "запись"
                                              << stopped_writing << "FV-205" << false;
    // Late enough for both settings to be written, so the tag is the file's again and the range
    // has changed; only the final check is lost, and the message says just that.
    QTest::newRow("restore, reading after the writes")
        << DeviceKind::Electromag << ConfigAction::Restore << 12 << QString() << "⚠️ Сравнение после записи прервано"
        << "FT-101" << true;
}

void TestConfigWindow::cancel_sends_nothing_more()
{
    QFETCH(DeviceKind, kind);
    QFETCH(ConfigAction, action);
    QFETCH(int, at);
    QFETCH(QString, step_text);
    QFETCH(QString, line);
    QFETCH(QString, tag);
    QFETCH(bool, range_written);
    ConfigWindow w(kind, true);
    // A cancelled save must leave no file, so for that action none may be made beforehand.
    if (action != ConfigAction::Save) {
        w.save();
        w.change_tag_and_range();
    }
    // Taken after the change, so it is the halved limit. For the electromagnetic meter, 50 before
    // and 100 afterwards means the range was written.
    const auto range_before = w.meter->state().upper_range;
    // Gives the save row the same tag as the others, so one expected value serves for an untouched
    // meter.
    w.meter->state().tag = QStringLiteral("XX-1");
    // Has to be set up before the click, because click() returns only once the operation has
    // finished or been stopped.
    cancel_at(*w.f.window, at, step_text);
    // Stays -1 if the cancel button is never pressed, which the first check after the click then
    // reports. Otherwise it holds the number of requests at that moment, and the total must not
    // grow beyond it.
    int sent_at_cancel = -1;
    QObject::connect(w.f.window->operation_bar->cancel_button(), &QPushButton::clicked, w.f.window.get(),
                     [&] { sent_at_cancel = int(w.meter->requests().size()); });

    w.click(action == ConfigAction::Save      ? w.f.window->config_actions->save_btn
            : action == ConfigAction::Compare ? w.f.window->config_actions->compare_btn
                                              : w.f.window->config_actions->restore_btn);

    QVERIFY(sent_at_cancel > 0);
    QCOMPARE(w.meter->requests().size(), sent_at_cancel);
    QCOMPARE(w.log().split('\n').last(), line);
    QCOMPARE(w.meter->state().tag.trimmed(), tag);
    QCOMPARE(w.meter->state().upper_range != range_before, range_written);
    if (action == ConfigAction::Save)
        QVERIFY(!QFile::exists(w.file_path));
    QVERIFY(!w.f.window->config_actions->comparison_window);
    QTRY_VERIFY(w.f.window->operation_bar->isHidden());
    // Nothing more goes to the meter afterwards.
    QTest::qWait(200);
    QCOMPARE(w.meter->requests().size(), sent_at_cancel);
}

void TestConfigWindow::plan_window_lists_the_writes()
{
    ConfigWindow w(DeviceKind::Electromag, true);
    w.save();
    w.change_tag_and_range();
    // Replaced after the save, for the restore only. The real window is built from the real plan
    // and inspected without being shown, so no event loop waits for a button.
    w.f.window->config_actions->confirm_restore = [](const ConfigComparison &comparison, const RestorePlan &plan) {
        ConfigCompareWindow window(comparison, plan);
        // On failure QCOMPARE executes a plain return, which does not compile in a function
        // returning bool. The checks therefore sit in a lambda of their own that returns nothing.
        [&] {
            QCOMPARE(window.summary()->text(), QStringLiteral("Будет записано значений: 2"));
            QCOMPARE(differing_labels(window.table()), TAG_AND_RANGE);
            QStringList buttons;
            for (QAbstractButton *button : window.buttons()->buttons())
                buttons << button->text();
            // The extra parentheses keep the comma inside the braces from being taken for a
            // separator of macro arguments.
            QCOMPARE(buttons, (QStringList{"Записать", "Отмена"}));
        }();
        // Refusing the plan ends the restore, and the meter's tag is checked afterwards to have
        // stayed as it was.
        return false;
    };
    w.click(w.f.window->config_actions->restore_btn);
    QCOMPARE(w.meter->state().tag.trimmed(), QStringLiteral("XX-1"));
}

void TestConfigWindow::screen_reading_the_meter_refuses_data()
{
    QTest::addColumn<ReaderFrame::Reading>("reading");
    QTest::addColumn<ConfigAction>("action");
    QTest::addColumn<QString>("line");
    // Each kind of reading has its own message, because the user can act on one of them:
    // continuous reading has to be stopped, the other ends by itself.
    const QString blocks = QStringLiteral("⚠️ Экран ещё читает прибор — с конфигурацией можно работать после этого");
    const QString continuous = QStringLiteral("⚠️ Идёт непрерывное чтение — остановите его, чтобы обращаться к прибору");
    QTest::newRow("blocks, save") << ReaderFrame::Reading::Blocks << ConfigAction::Save << blocks;
    QTest::newRow("blocks, compare") << ReaderFrame::Reading::Blocks << ConfigAction::Compare << blocks;
    QTest::newRow("blocks, restore") << ReaderFrame::Reading::Blocks << ConfigAction::Restore << blocks;
    QTest::newRow("continuous, save") << ReaderFrame::Reading::Continuous << ConfigAction::Save << continuous;
    QTest::newRow("continuous, compare") << ReaderFrame::Reading::Continuous << ConfigAction::Compare << continuous;
    QTest::newRow("continuous, restore") << ReaderFrame::Reading::Continuous << ConfigAction::Restore << continuous;
}

// Whether a screen reads the meter is what the screen says of itself: the
// window asks no file and sends nothing until it has finished.
void TestConfigWindow::screen_reading_the_meter_refuses()
{
    QFETCH(ReaderFrame::Reading, reading);
    QFETCH(ConfigAction, action);
    QFETCH(QString, line);
    ConfigWindow w(DeviceKind::Vortex, true);
    int asked = 0;
    // Both questions count in one variable and answer with no path. Whichever button is used, the
    // final click then ends at the question and leaves no operation running.
    w.f.window->config_actions->ask_save_path = [&asked](const QString &) {
        ++asked;
        return std::optional<QString>();
    };
    w.f.window->config_actions->ask_open_path = [&asked] {
        ++asked;
        return std::optional<QString>();
    };
    QPushButton *button = action == ConfigAction::Save      ? w.f.window->config_actions->save_btn
                          : action == ConfigAction::Compare ? w.f.window->config_actions->compare_btn
                                                            : w.f.window->config_actions->restore_btn;
    const int before = w.meter->requests().size();
    // Set after the screen is open and the requests are counted, so the state changes for the
    // click alone.
    RecordingScreen::reading_now = reading;
    w.click(button);
    QCOMPARE(asked, 0);
    QCOMPARE(w.meter->requests().size(), before);
    QCOMPARE(w.log().split('\n').last(), line);

    // Allows the second click and also restores the static value, which would otherwise make the
    // screens of later tests refuse.
    RecordingScreen::reading_now = ReaderFrame::Reading::Nothing;
    w.click(button);
    QCOMPARE(asked, 1);
}

// QTEST_MAIN creates the application object that widgets need. The moc output below it needs the
// complete class, so it has to be included after the class definition.
QTEST_MAIN(TestConfigWindow)
#include "test_config_window.moc"

void TestConfigWindow::restore_is_journaled_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<bool>("protected_meter");
    QTest::newRow("electromag") << DeviceKind::Electromag << false;
    QTest::newRow("vortex") << DeviceKind::Vortex << false;
    QTest::newRow("electromag, write-protected") << DeviceKind::Electromag << true;
}

// Each write of a restore leaves its intent and its outcome, in the words of
// the plan: the setting's label, the meter's value and the file's.
void TestConfigWindow::restore_is_journaled()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, protected_meter);
    ConfigWindow w(kind, true);
    w.save();
    w.change_tag_and_range();
    // Set on the simulated meter only after the save and the change, so reading and planning go as
    // usual and the refusal comes from the meter when it is written to.
    w.meter->state().write_protect = protected_meter;
    w.click(w.f.window->config_actions->restore_btn);

    QStringList lines;
    // Reads the file back from disk, so the test sees what was really recorded. Returning true
    // asks for the next record.
    JournalReader(w.f.journal->path()).read([&lines](const JournalRecord &r) {
        // All eight values go into a single arg() call, which replaces the markers in one pass; a
        // value that itself contained a percent sign and a digit would not be filled in again.
        lines << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                     .arg(r.intent.level, r.intent.port, r.intent.operation, r.intent.label, old_value_text(r),
                          r.intent.new_value, QString::number(r.intent.command), outcome_text(r));
        return true;
    });
    const QString tag = kind == DeviceKind::Electromag ? "«FT-101»" : "«FV-205»";
    const QString outcome = protected_meter ? "отказ: защита от записи (код 7)" : "выполнено";
    // With protection on there are two records, the refused tag and the refused unit: after 44
    // fails, the limits are not sent. Without it 35 adds the third.
    QCOMPARE(lines.size(), protected_meter ? 2 : 3);
    QCOMPARE(lines[0], QStringLiteral("сервисный | COM1 | Восстановление из файла | Тег, дескриптор и дата | «XX-1» | %1 | 18 | %2")
                           .arg(tag, outcome));
    // The range is two commands, each on record with the range's words.
    const QString range = kind == DeviceKind::Electromag ? "50 м³/ч | 100 м³/ч" : "30 м³/ч | 60 м³/ч";
    QCOMPARE(lines[1], QStringLiteral("сервисный | COM1 | Восстановление из файла | Диапазон | %1 | 44 | %2")
                           .arg(range, outcome));
    // The third record exists only for an unprotected meter, and indexing past the end of the list
    // would stop the program.
    if (!protected_meter)
        QCOMPARE(lines[2], QStringLiteral("сервисный | COM1 | Восстановление из файла | Диапазон | %1 | 35 | выполнено")
                               .arg(range));
}
