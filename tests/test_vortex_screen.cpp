// The vortex user screen against the simulated meter: the blocks' reads and
// writes, the flow-unit class rule and the medium block.
#include "devices/vortex_device.h"
#include "guis/choice_box.h"
#include "guis/picture_label.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_identity_block.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "layout_files.h"
#include "screen_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using Fixture = ScreenFixture<VortexReaderFrame, VortexDevice>;

// The order matters as well as the content: the tests compare the drop-down item by item, and some
// rows pick a unit by its position here. Position 7 is «н.м³/ч» and position 0 is «м³/сут». The
// two normal-volume units belong to the volume class, so a volume mode accepts them.
const QStringList VOLUME_UNITS{"м³/сут", "м³/ч", "м³/мин", "м³/с", "л/ч", "л/мин", "л/с", "н.м³/ч", "н.м³/мин"};
// The mass class. A mode with mass flow offers these units in this order. A unit held by the meter
// that is outside the class is appended at the end, so a mismatch is expected as this list plus
// one item.
const QStringList MASS_UNITS{"кг/сут", "кг/ч", "кг/мин", "кг/с", "т/сут", "т/ч", "т/мин", "г/ч", "г/мин", "г/с"};

// Takes the base class so that it works for the screen's own box type. The texts are returned in
// display order, which lets a single comparison check the content, the order and any appended unit
// of the list.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The medium entries in display order: liquid density, gas density, pressure, temperature.
QList<QLineEdit *> medium_entries(const VortexMediaBlock *b)
{
    // This order is shared with rows_shown(), whose letters are matched by index, and with the
    // four-text rows that the medium tests type into the entries. A change here shifts the meaning
    // of both without any compile error.
    return {b->liquid_density_entry(), b->gas_density_entry(), b->gas_press_entry(), b->gas_temp_entry()};
}

// Which medium rows show: "L" liquid density, "D" gas density, "P" pressure, "T" temperature.
QString rows_shown(const VortexMediaBlock *block)
{
    // An empty result means that no row shows, as in mode 4; "LDPT" means that all four do, as
    // before any mode is known.
    QString out;
    const QList<QLineEdit *> entries = medium_entries(block);
    // isHidden() is used because it reports an explicit hide of the entry itself, while
    // isVisible() would also depend on the window being on screen. An entry hidden merely through
    // its parent would still count as shown.
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i]->isHidden())
            out += QString("LDPT")[i];
    return out;
}

// The labels of the rows that show, in display order.
QStringList labels_shown(const VortexMediaBlock *block)
{
    QStringList out;
    const auto labels = block->findChildren<QLabel *>();
    // The outer loop runs over the entries, not the labels, so the result follows the display
    // order whatever order findChildren() returns. The label is found by its buddy link, and both
    // label and entry must be unhidden: a row that hides just one of the two drops out of the list
    // and fails the comparison.
    for (QLineEdit *entry : medium_entries(block)) {
        for (const QLabel *l : labels)
            if (l->buddy() == entry && !l->isHidden() && !entry->isHidden())
                out << l->text();
    }
    return out;
}

// The command 149 sub-codes of the requests, in order.
QList<int> subcodes_sent(const QStringList &requests)
{
    QList<int> out;
    for (const QString &r : requests) {
        // A request reads as the command number with a colon, then its data bytes in hex. For
        // "149: a5 5a 0b 40 00 …" the parts are "149:", "a5", "5a", "0b": the two key bytes come
        // first, so the sub-code is part 3, here 0x0B. value(0) gives an empty string for an empty
        // request instead of failing, and the size check keeps out requests too short to hold a
        // sub-code.
        const QStringList bytes = r.split(' ', Qt::SkipEmptyParts);
        if (bytes.value(0) == "149:" && bytes.size() > 3)
            out << bytes[3].toInt(nullptr, 16);
    }
    return out;
}

// Picks a mode from the list as the user does.
void choose_mode(VortexReaderFrame &screen, int code)
{
    ChoiceBox *box = screen.media_block()->media_mode_combobox();
    // The box is searched by the mode code stored as item data, so the tests don't depend on the
    // displayed names or their order. The code must be one the list knows: findData() returns -1
    // for others, which would clear the selection.
    const int index = box->findData(code);
    box->setCurrentIndex(index);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the signal is
    // sent by hand after the index is set. Without it the screen would show the new mode but would
    // not react to the choice by switching rows or loading a branch.
    emit box->activated(index);
    settle();
}

} // namespace

class TestVortexScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row as well as after each plain test. One row swaps in a
    // changed layout file; the call without an argument goes back to the usual one, so the rows
    // that follow do not depend on the order of running.
    void cleanup() { use_vortex_spec_file(); }
    void construction_state();
    void medium_read_sets_mode_and_units_data();
    void medium_read_sets_mode_and_units();
    void read_all_reads_outputs_once_data();
    void read_all_reads_outputs_once();
    void range_unit_list_data();
    void range_unit_list();
    void outputs_write_refused_before_sending_data();
    void outputs_write_refused_before_sending();
    void outputs_write_judged_from_replies_data();
    void outputs_write_judged_from_replies();
    void half_done_range_write_shows_what_the_meter_holds_data();
    void half_done_range_write_shows_what_the_meter_holds();
    void range_unit_written_with_code_read_data();
    void range_unit_written_with_code_read();
    void tag_write_data();
    void tag_write();
    void readings();
    void information_of_unknown_device();
    void medium_write_data();
    void medium_write();
    void medium_value_set_to_nearest_is_written_and_read_back();
    void reads_that_get_nothing_never_end_done_data();
    void reads_that_get_nothing_never_end_done();
    void medium_problems_shown_as_warnings_data();
    void medium_problems_shown_as_warnings();
    void mode_choice_loads_branch_only_when_empty_data();
    void mode_choice_loads_branch_only_when_empty();
    void medium_rows_follow_the_mode_data();
    void medium_rows_follow_the_mode();
};

void TestVortexScreen::construction_state()
{
    // A new fixture sends nothing by itself here, so what is checked is the state before any read:
    // a default flow unit with the volume list, dashes for unread values, an empty mode and all
    // four medium rows.
    Fixture f;
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->text(), QString("м³/ч"));
    QCOMPARE(items(f.screen->outputs_block()->unit_combobox()), VOLUME_UNITS);
    QCOMPARE(f.screen->outputs_block()->lpv_entry()->text(), QString("—"));   // until read
    QVERIFY(f.screen->outputs_block()->lpv_entry()->isReadOnly());
    QCOMPARE(f.screen->outputs_block()->avg_damping_entry()->text(), QString("—"));
    QCOMPARE(f.screen->identity_block()->info_tag_var()->text(), QString("—"));
    QCOMPARE(f.screen->identity_block()->info_model_var()->text(), QString("Модель: —"));
    QCOMPARE(f.screen->media_block()->media_mode_combobox()->text(), QString());
    // With no mode known there is no ground for hiding a row, so all four show. The same holds
    // after reading a mode code the screen does not know.
    QCOMPARE(rows_shown(f.screen->media_block()), QString("LDPT"));
    QCOMPARE(f.screen->media_block()->liquid_density_unit_label()->text(), QString("г/см³"));
    QCOMPARE(f.screen->media_block()->gas_density_unit_label()->text(), QString("кг/м³ (ст. усл.)"));
    // Every entry and drop-down carries its label as its accessible name.
    const QList<QWidget *> fields{f.screen->identity_block()->info_tag_var(), f.screen->outputs_block()->upv_entry(),
                                  f.screen->outputs_block()->avg_damping_entry(),
                                  f.screen->media_block()->gas_temp_entry()};
    const QStringList names{"Тег (позиция):", "Макс. расход (20 мА):", "Время демпфирования:", "Температура газа:"};
    // The names are asked through the accessibility interface, as a screen reader would get them,
    // so a name that comes from the label's buddy link counts too. fields and names are matched by
    // index.
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(QAccessible::queryAccessibleInterface(fields[i])->text(QAccessible::Name), names[i]);
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->accessibleName(), QString("Единица расхода"));
    const auto labels = f.screen->media_block()->findChildren<QLabel *>();
    // The mode box is checked through its label instead: some label in the block must both point
    // to the box as its buddy and carry the right text.
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) {
        return l->buddy() == f.screen->media_block()->media_mode_combobox() && l->text() == "Режим измерения:";
    }));
}

void TestVortexScreen::medium_read_sets_mode_and_units_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("range_unit");
    QTest::addColumn<QString>("unit_text");
    QTest::addColumn<QString>("mode_text");
    QTest::addColumn<QStringList>("unit_list");
    QTest::addColumn<QString>("rows");
    // The order of commands carries the rule: the first 144 brings the liquid branch and the mode,
    // then 15 reads the range while the mode is already known, and the second 144 brings the gas
    // branch. Reading the range earlier would choose the unit list without the mode.
    QTest::addColumn<QList<int>>("commands");
    QTest::newRow("gas, mass flow") << 3 << 75 << "кг/ч" << "Газ, массовый расход" << MASS_UNITS << "DPT"
                                    << QList<int>{144, 15, 144};
    QTest::newRow("liquid, volume flow") << 0 << 19 << "м³/ч" << "Жидкость, объёмный расход" << VOLUME_UNITS << "L"
                                         << QList<int>{144, 15, 144};
    QTest::newRow("steam, mass flow") << 6 << 78 << "т/ч" << "Пар насыщенный (T), массовый расход" << MASS_UNITS << "T"
                                      << QList<int>{144, 15, 144};
    // An unknown mode leaves the list as it was; the range unit decides the class.
    QTest::newRow("unknown mode, mass unit") << 9 << 75 << "кг/ч" << "" << MASS_UNITS << "LDPT" << QList<int>{144, 15, 144};
}

void TestVortexScreen::medium_read_sets_mode_and_units()
{
    QFETCH(int, mode);
    QFETCH(int, range_unit);
    QFETCH(QString, unit_text);
    QFETCH(QString, mode_text);
    QFETCH(QStringList, unit_list);
    QFETCH(QString, rows);
    QFETCH(QList<int>, commands);
    Fixture f;
    // The meter's state is set before the read and the record is started by mark() after it, so
    // the expected commands and lines cover the medium read alone.
    f.meter.state().vortex_mode = quint8(mode);
    f.meter.state().range_unit = quint8(range_unit);
    f.meter.state().gas_pressure = 250.5f;
    f.mark();
    f.screen->media_block()->read_media_params();
    settle();

    QCOMPARE(f.commands(), commands);
    // The code read is kept even when the screen has no name for it: mode 9 is stored as 9 while
    // the mode box stays empty. Later code can't take a stored value as proof of a known mode.
    QCOMPARE(f.screen->outputs_block()->_last_vortex_mode, std::optional<int>(mode));
    QCOMPARE(f.screen->media_block()->media_mode_combobox()->text(), mode_text);
    QCOMPARE(items(f.screen->outputs_block()->unit_combobox()), unit_list);
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->text(), unit_text);
    QCOMPARE(rows_shown(f.screen->media_block()), rows);
    // Both branches fill their entries whatever rows the mode shows. In the liquid row the gas
    // entries are hidden and still hold 1.205 and 250.5, so these checks hold for all the modes
    // listed.
    QCOMPARE(f.screen->media_block()->liquid_density_entry()->text(), QString("0.998"));
    QCOMPARE(f.screen->media_block()->gas_density_entry()->text(), QString("1.205"));
    QCOMPARE(f.screen->media_block()->gas_press_entry()->text(), QString("250.5"));
    // The range line comes before the medium line because the range is read in the middle of the
    // medium read, which reports its end after the gas branch.
    QCOMPARE(f.lines(), (QStringList{"✅ Диапазон прочитан", "✅ Параметры среды прочитаны"}));
}

void TestVortexScreen::read_all_reads_outputs_once_data()
{
    // The range must be read once in either case. When the medium read learns the mode it reads
    // the range itself, so the last step has to skip it; when the medium read fails, the last step
    // must still do it. The silent row shows 144 three times because an unanswered command is sent
    // three times, and the gas branch is then not asked for.
    QTest::addColumn<bool>("medium_answers");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QString>("last_line");
    QTest::newRow("mode learned: the medium read reads the range")
        << true << QList<int>{13, 3, 144, 15, 144} << "✅ Параметры среды прочитаны";
    QTest::newRow("medium silent: the last step reads the range")
        << false << QList<int>{13, 3, 144, 144, 144, 15} << "✅ Диапазон прочитан";
}

void TestVortexScreen::read_all_reads_outputs_once()
{
    QFETCH(bool, medium_answers);
    QFETCH(QList<int>, commands);
    QFETCH(QString, last_line);
    Fixture f;
    if (!medium_answers)
        f.apply({Fault::mute(144)});
    // The identification is done by hand before mark(), so its traffic stays out of the expected
    // commands.
    f.screen->detected_info = f.meter.device->identify_device();
    f.mark();
    f.screen->read_all();
    settle();
    // The steps go on after settle() may have returned, so the comparison is polled until it
    // holds. The commands are waited for first, then the last line, since a line is written only
    // after its reply.
    QTRY_COMPARE(f.commands(), commands);
    QTRY_COMPARE(f.lines().value(f.lines().size() - 1), last_line);
    // Nothing follows the last step.
    QTest::qWait(200);
    QCOMPARE(f.commands(), commands);
    QCOMPARE(f.screen->identity_block()->info_model_var()->text(), QString("Модель: Кредан-А"));
    QCOMPARE(f.screen->identity_block()->info_tag_var()->text(), QString("FV-205"));
    QCOMPARE(f.screen->readings_block()->table()->topLevelItemCount(), 4);
}

void TestVortexScreen::range_unit_list_data()
{
    // The known mode decides the unit list if it has a class; otherwise the unit read from the
    // meter does; if that has none either, the volume list stays. A unit outside the chosen list
    // is appended and reported, never replaced, because the numbers beside it are in that unit.
    QTest::addColumn<int>("known_mode");   // -1: none
    QTest::addColumn<int>("range_unit");
    QTest::addColumn<QStringList>("unit_list");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("warning");
    QTest::newRow("mass mode, volume unit: shown as is")
        << 1 << 19 << (MASS_UNITS + QStringList{"м³/ч"}) << "м³/ч"
        << "⚠️ Единица прибора «м³/ч» не соответствует списку для текущего режима — показана как есть";
    QTest::newRow("no mode, mass unit") << -1 << 75 << MASS_UNITS << "кг/ч" << "";
    QTest::newRow("no mode, normal volume unit") << -1 << 121 << VOLUME_UNITS << "н.м³/ч" << "";
    // Codes 121 and 188 share the label «н.м³/ч». Both must be found in the volume list: neither
    // an extra item nor a warning may appear for the second code.
    QTest::newRow("volume mode, second code of a shared label") << 0 << 188 << VOLUME_UNITS << "н.м³/ч" << "";
    QTest::newRow("unknown mode, unit outside both lists")
        << 9 << 200 << (VOLUME_UNITS + QStringList{"неизвестно (200)"}) << "неизвестно (200)"
        << "⚠️ Единица прибора «неизвестно (200)» не соответствует списку для текущего режима — показана как есть";
}

void TestVortexScreen::range_unit_list()
{
    QFETCH(int, known_mode);
    QFETCH(int, range_unit);
    QFETCH(QStringList, unit_list);
    QFETCH(QString, shown);
    QFETCH(QString, warning);
    Fixture f;
    // The mode is placed straight into the block, which isolates the range read from the medium
    // read that would normally supply it. With -1 the optional stays empty, which is not the same
    // as mode 0, a real liquid mode.
    if (known_mode >= 0)
        f.screen->outputs_block()->_last_vortex_mode = known_mode;
    f.meter.state().range_unit = quint8(range_unit);
    f.meter.state().lower_range = 1.5f;
    f.meter.state().upper_range = 42.5f;
    f.meter.state().damping = 2.25f;
    f.mark();
    f.screen->outputs_block()->read_main_outputs();
    settle();
    QCOMPARE(items(f.screen->outputs_block()->unit_combobox()), unit_list);
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->text(), shown);
    QCOMPARE(f.screen->outputs_block()->lpv_entry()->text(), QString("1.50"));
    QCOMPARE(f.screen->outputs_block()->upv_entry()->text(), QString("42.50"));
    QCOMPARE(f.screen->outputs_block()->avg_damping_entry()->text(), QString("2.25"));
    QStringList expected;
    // The warning is expected before the success line: a unit that does not fit is shown with a
    // warning and does not make the read fail.
    if (!warning.isEmpty())
        expected << warning;
    expected << "✅ Диапазон прочитан";
    QCOMPARE(f.lines(), expected);
}

void TestVortexScreen::outputs_write_refused_before_sending_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("damping");
    QTest::addColumn<int>("known_mode");   // -1: none
    QTest::addColumn<int>("read_unit");    // -1: no range read; the list's own text
    QTest::addColumn<QString>("line");
    // These rows cover the checks made on the typed text. A refused write sends nothing at all, so
    // a bad damping time must be found before the range goes out, not after it.
    const QString range = "❌ Некорректное значение диапазона: ";
    QTest::newRow("zero") << "0" << "1" << -1 << -1 << range + "Верхний предел должен быть > 0";
    QTest::newRow("negative") << "-5" << "1" << -1 << -1 << range + "Верхний предел должен быть > 0";
    QTest::newRow("letters") << "abc" << "1" << -1 << -1 << range + "«abc» — не число";
    QTest::newRow("comma beside a point") << "1,2.5" << "1" << -1 << -1 << range + "«1,2.5» — не число";
    // Qt's number conversion accepts "inf" and "nan", so a successful conversion is not enough and
    // the value has to be tested for being finite. The values go out as four-byte floats: 1e39 is
    // a valid double but is above the float limit of about 3.4e38, so it counts as not a number
    // too.
    QTest::newRow("infinity") << "inf" << "1" << -1 << -1 << range + "«inf» — не число";
    QTest::newRow("not a number") << "nan" << "1" << -1 << -1 << range + "«nan» — не число";
    QTest::newRow("beyond single precision") << "1e39" << "1" << -1 << -1 << range + "«1e39» — не число";
    QTest::newRow("damping no number") << "50" << "abc" << -1 << -1
                                       << "❌ Некорректное значение демпфирования: «abc» — не число";
    QTest::newRow("negative damping") << "50" << "-1" << -1 << -1
                                      << "❌ Некорректное значение демпфирования: "
                                         "Время демпфирования не может быть отрицательным";
    // Here a read is needed to get a unit that conflicts with the mode: code 75 is «кг/ч» while
    // mode 0 measures volume. In the next case code 19 is «м³/ч» while mode 3 measures mass.
    QTest::newRow("mass unit in a volume mode")
        << "50" << "1" << 0 << 75
        << "❌ «кг/ч» не соответствует режиму измерения (объёмный расход). Запись отменена — выберите единицу из списка.";
    QTest::newRow("volume unit in a mass mode")
        << "50" << "1" << 3 << 19
        << "❌ «м³/ч» не соответствует режиму измерения (массовый расход). Запись отменена — выберите единицу из списка.";
}

void TestVortexScreen::outputs_write_refused_before_sending()
{
    QFETCH(QString, upper);
    QFETCH(QString, damping);
    QFETCH(int, known_mode);
    QFETCH(int, read_unit);
    QFETCH(QString, line);
    Fixture f;
    if (read_unit >= 0) {
        f.meter.state().range_unit = quint8(read_unit);
        f.screen->outputs_block()->read_main_outputs();
        settle();
    }
    // The mode is set after the read on purpose. During the read no mode is known, so the unit
    // alone chooses the list and the drop-down holds it as an ordinary item; the conflict then has
    // to be caught by the write itself.
    if (known_mode >= 0)
        f.screen->outputs_block()->_last_vortex_mode = known_mode;
    f.screen->outputs_block()->upv_entry()->setText(upper);
    f.screen->outputs_block()->avg_damping_entry()->setText(damping);
    f.mark();
    f.screen->outputs_block()->write_main_outputs();
    settle();
    // One line exactly: the first problem found ends the write. The empty request list and the
    // absence of a pause together show that the check comes before any contact with the meter.
    QCOMPARE(f.lines(), QStringList{line});
    QCOMPARE(f.requests(), QStringList());
    QCOMPARE(f.requests_at_wait.size(), 0);
}

void TestVortexScreen::outputs_write_judged_from_replies_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("waits");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<float>("upper_after");
    QTest::addColumn<QString>("unit");   // a unit picked from the list, or none
    // Shared tail of the rows in which the range was written: whether or not the damping time was
    // taken, the block is read again so that the fields show the meter's values and not the typed
    // ones.
    const QStringList read_back{"↻ Перечитываю «Выходные сигналы»…", "✅ Диапазон прочитан"};
    // The unit read is the unit held: only a unit picked is sent, with the pause after it.
    QTest::newRow("all taken") << Faults{} << QList<int>{35, 34, 15} << 0
                               << (QStringList{"✅ Диапазон записан: 0 … 120.00 м³/ч",
                                               "✅ Время демпфирования записано: 7.50 сек"} + read_back)
                               << 120.0f << "";
    QTest::newRow("another unit taken") << Faults{} << QList<int>{44, 35, 34, 15} << 1
                                        << (QStringList{"✅ Диапазон записан: 0 … 120.00 л/с",
                                                        "✅ Время демпфирования записано: 7.50 сек"} + read_back)
                                        << 120.0f << "л/с";
    // A refusal is an answer, so command 44 is sent once, while the unanswered row has it three
    // times. In both the write stops there: sending 35 after a failed unit change would combine
    // the new number with a unit the meter did not take. The upper limit stays at 60.
    QTest::newRow("unit refused: no wait, no range") << Faults{Fault::response_code(44, 7)} << QList<int>{44} << 0
                                                     << QStringList{"❌ Единица диапазона не записана: защита от записи (код 7)"}
                                                     << 60.0f << "л/с";
    QTest::newRow("unit unanswered: no wait, no range") << Faults{Fault::mute(44)} << QList<int>{44, 44, 44} << 0
                                                        << QStringList{"❌ Единица диапазона не записана: прибор не ответил"}
                                                        << 60.0f << "л/с";
    // The unit held did not change, so no line says it did.
    QTest::newRow("range refused: no damping, the range read back")
        << Faults{Fault::response_code(35, 7)} << QList<int>{35, 15} << 0
        << QStringList{"❌ Диапазон не записан: защита от записи (код 7)", "↻ Перечитываю диапазон…",
                       "✅ Диапазон прочитан"}
        << 60.0f << "";
    // The range and the damping time are separate commands, so a refused damping time cannot undo
    // the range. The upper limit is 120 afterwards, and the read-back shows the half that was
    // taken.
    QTest::newRow("damping refused: range stays, read back")
        << Faults{Fault::response_code(34, 7)} << QList<int>{35, 34, 15} << 0
        << (QStringList{"✅ Диапазон записан: 0 … 120.00 м³/ч",
                        "❌ Ошибка при записи демпфирования: защита от записи (код 7)"} +
            read_back)
        << 120.0f << "";
}

void TestVortexScreen::outputs_write_judged_from_replies()
{
    QFETCH(Faults, faults);
    QFETCH(QList<int>, commands);
    QFETCH(int, waits);
    QFETCH(QStringList, lines);
    QFETCH(float, upper_after);
    QFETCH(QString, unit);
    Fixture f;
    // The first read gives the block the unit code held by the meter. A write can then tell a kept
    // unit from a picked one, and just the second needs command 44 and the pause.
    f.screen->outputs_block()->read_main_outputs();
    settle();
    // Sending the signal is enough for the block to take the unit as picked. The index must come
    // from the box as it is after the read, since the read may rebuild the list.
    if (!unit.isEmpty())
        emit f.screen->outputs_block()->unit_combobox()->activated(
            f.screen->outputs_block()->unit_combobox()->findText(unit));
    // The blanks around the number are deliberate: the typed text has to be trimmed before it is
    // converted.
    f.screen->outputs_block()->upv_entry()->setText(" 120 ");
    f.screen->outputs_block()->avg_damping_entry()->setText("7.5");
    f.apply(faults);
    f.mark();
    f.screen->outputs_block()->write_main_outputs();
    settle();
    QCOMPARE(f.commands(), commands);
    // The pause comes between the two commands, and only when the unit was taken.
    QCOMPARE(f.requests_at_wait, waits ? QStringList{f.requests().first()} : QStringList{});
    QCOMPARE(f.lines(), lines);
    QCOMPARE(f.meter.state().upper_range, upper_after);
    // The bytes are the unit, the upper limit, then the lower limit: 0x13 is 19 (м³/ч), 42 f0 00
    // 00 is 120 as a float, and four zero bytes are the lower limit 0. A picked unit changes the
    // first byte, so those rows are left out. commands and requests() have the same order, so an
    // index in one serves for the other.
    if (commands.contains(35) && unit.isEmpty())
        QCOMPARE(f.requests().at(commands.indexOf(35)), QString("35: 13 42 f0 00 00 00 00 00 00"));
}

void TestVortexScreen::half_done_range_write_shows_what_the_meter_holds_data()
{
    // The unit change succeeds and the range after it fails, by refusal or by silence. In both
    // cases the range must be read back, because the numbers on the screen would otherwise stand
    // beside a unit they were never stored in. Silence gives three sends of 35 before the read.
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<int>>("commands");
    QTest::newRow("range refused") << Faults{Fault::response_code(35, 16)} << QList<int>{44, 35, 15};
    QTest::newRow("range unanswered") << Faults{Fault::mute(35)} << QList<int>{44, 35, 35, 35, 15};
}

void TestVortexScreen::half_done_range_write_shows_what_the_meter_holds()
{
    QFETCH(Faults, faults);
    QFETCH(QList<int>, commands);
    Fixture f;
    // The read comes first so that the meter's range of 60 м³/ч is in the fields. The typed 12.5
    // replaces it and must be gone again after the failed write.
    f.screen->outputs_block()->read_main_outputs();
    settle();
    const int litres_per_second = f.screen->outputs_block()->unit_combobox()->findText("л/с");
    f.screen->outputs_block()->unit_combobox()->setCurrentIndex(litres_per_second);
    emit f.screen->outputs_block()->unit_combobox()->activated(litres_per_second);
    f.screen->outputs_block()->upv_entry()->setText("12.5");
    f.screen->outputs_block()->avg_damping_entry()->setText("7.5");
    f.apply(faults);
    f.mark();
    f.screen->outputs_block()->write_main_outputs();
    settle();
    // No damping write; the range as the instrument holds it, in its new unit.
    QCOMPARE(f.commands(), commands);
    const sim::State &held = f.meter.state();
    // Code 24 is «л/с»: the first command did take effect, so going back to the old unit on the
    // screen would be wrong.
    QCOMPARE(int(held.range_unit), 24);
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->text(), QString("л/с"));
    // With the digits that give the meter's value back (60 m³/h in l/s).
    QCOMPARE(f.screen->outputs_block()->upv_entry()->text(), QString("16.666666"));
    QCOMPARE(f.lines().last(), QString("⚠️ Единица диапазона сменилась на «л/с», а диапазон не записан: поля "
                                       "показывают то, что держит прибор"));
}

void TestVortexScreen::range_unit_written_with_code_read_data()
{
    // The code read must be kept beside the label, since a label can't be turned back into a code
    // without loss: 188 and 121 are both «н.м³/ч», and 200 has no label in the lists at all.
    QTest::addColumn<int>("read_unit");
    QTest::addColumn<int>("pick");        // -1: keep the label read; else the list index picked
    QTest::addColumn<QString>("unit_request");   // the first request, which names the unit
    // A unit kept goes out with the range alone (command 35), a unit picked first (44).
    QTest::newRow("first code of a shared label") << 121 << -1 << "35: 79";
    QTest::newRow("second code of a shared label") << 188 << -1 << "35: bc";
    // Picking «н.м³/ч» again is a fresh choice, so the list's own code 121 (0x79) goes out in
    // place of the 188 that was read. Without a pick the same label is sent as 188 (0xbc).
    QTest::newRow("the same label picked from the list") << 188 << 7 << "44: 79";
    QTest::newRow("unknown code, shown as read") << 200 << -1 << "35: c8";
    QTest::newRow("another unit picked") << 19 << 0 << "44: 1d";
}

void TestVortexScreen::range_unit_written_with_code_read()
{
    QFETCH(int, read_unit);
    QFETCH(int, pick);
    QFETCH(QString, unit_request);
    Fixture f;
    f.meter.state().range_unit = quint8(read_unit);
    f.screen->outputs_block()->read_main_outputs();
    settle();
    if (pick >= 0)
        emit f.screen->outputs_block()->unit_combobox()->activated(pick);
    // The damping time is left as the read filled it: the test needs a valid range to get past the
    // checks, and compares nothing after the unit.
    f.screen->outputs_block()->upv_entry()->setText("70");
    f.mark();
    f.screen->outputs_block()->write_main_outputs();
    settle();
    QVERIFY(!f.requests().isEmpty());
    // Just the start of the request is compared, the command and the unit byte. For 200 that is
    // "35: c8"; the range bytes after it are checked elsewhere.
    QCOMPARE(f.requests().first().left(unit_request.size()), unit_request);
}

void TestVortexScreen::tag_write_data()
{
    // Command 18 carries the tag together with the descriptor and the date, so a tag cannot be
    // written alone. The other two must be known first, from an earlier read or from a command 13
    // sent just before; if they can't be read, the write is given up, as it would overwrite them
    // with unknown content.
    QTest::addColumn<bool>("read_first");   // the information block read before
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("day");           // the day of the instrument's date
    QTest::addColumn<Faults>("faults");     // applied after the read
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("stored_tag");
    QTest::newRow("written with the descriptor read")
        << true << " ft-101 " << 14 << Faults{} << QList<int>{18} << QStringList{"ℹ️ Тег переведён в верхний регистр: «FT-101»", "✅ Тег записан: FT-101"} << "FT-101";
    QTest::newRow("descriptor read first when never read")
        << false << "FT-7" << 14 << Faults{} << QList<int>{13, 18} << QStringList{"✅ Тег записан: FT-7"} << "FT-7";
    QTest::newRow("descriptor unreadable: nothing written")
        << false << "FT-7" << 14 << Faults{Fault::mute(13)} << QList<int>{13, 13, 13}
        << QStringList{"❌ Тег не записан: не удалось прочитать дескриптор и дату (Cmd13)"} << "FV-205";
    QTest::newRow("refused by the instrument")
        << true << "FT-7" << 14 << Faults{Fault::response_code(18, 7)} << QList<int>{18}
        << QStringList{"❌ Не удалось записать тег: защита от записи (код 7)"} << "FV-205";
    // Day 0 is not a date, so there is nothing valid to send back. The write then uses today's
    // date and says so in its success line.
    QTest::newRow("date never valid: today's date")
        << true << "FT-7" << 0 << Faults{} << QList<int>{18}
        << QStringList{"✅ Тег записан: FT-7 (дата — текущая, ранее не читалась)"}
        << "FT-7";
    // The dash is what the field shows before a read, so it counts as an empty tag, like blanks.
    // Nothing is sent for either and the stored tag stays.
    QTest::newRow("dash") << true << "—" << 14 << Faults{} << QList<int>{} << QStringList{"⚠️ Тег пустой — записывать нечего"}
                          << "FV-205";
    QTest::newRow("blanks") << true << "   " << 14 << Faults{} << QList<int>{} << QStringList{"⚠️ Тег пустой — записывать нечего"}
                            << "FV-205";
    // The first letter looks like a Latin P but is a Cyrillic one, which the meter's character set
    // lacks. The message names the character, because the eye can't tell the two apart.
    QTest::newRow("Cyrillic letter") << true << "РАС-1" << 14 << Faults{} << QList<int>{}
                                     << QStringList{"❌ Тег не записан: символ «Р» прибор сохранить не может (допустимы "
                                        "латинские буквы, цифры и знаки)"}
                                     << "FV-205";
}

void TestVortexScreen::tag_write()
{
    QFETCH(bool, read_first);
    QFETCH(QString, tag);
    QFETCH(int, day);
    QFETCH(Faults, faults);
    QFETCH(QList<int>, commands);
    QFETCH(QStringList, lines);
    QFETCH(QString, stored_tag);
    Fixture f;
    f.screen->detected_info = f.meter.device->identify_device();
    // A reference, so the checks at the end see what the write did to the meter. The descriptor is
    // copied before the write for the comparison afterwards.
    sim::State &s = f.meter.state();
    const QString descriptor = s.descriptor;
    s.day = quint8(day);
    if (read_first)
        f.screen->read_device_info();
    // The faults are applied after the optional read has finished. Muting command 13 earlier would
    // also break the read that is meant to succeed.
    settle();
    f.apply(faults);
    f.screen->identity_block()->info_tag_var()->setText(tag);
    f.mark();
    f.screen->identity_block()->write_tag();
    settle();
    QCOMPARE(f.commands(), commands);
    QCOMPARE(f.lines(), lines);
    // Trimmed because the meter stores these texts at a fixed width, filled up with blanks.
    QCOMPARE(s.tag.trimmed(), stored_tag);
    QCOMPARE(s.descriptor.trimmed(), descriptor.trimmed());
    // The date can be checked just when the write succeeded and the meter had a valid day to
    // return.
    if (faults.isEmpty() && day != 0)
        QCOMPARE(int(s.day), 14);   // the date read goes back
}

void TestVortexScreen::readings()
{
    Fixture f;
    f.screen->readings_block()->read_current_values();
    settle();
    // The figures agree with each other: 18.5 of the 60 м³/ч scale is 30.833 %, and 4 mA plus
    // 30.833 % of the 16 mA span is 8.933 mA.
    QCOMPARE(f.screen->readings_block()->table()->rows(),
             (QStringList{"Текущий расход: 18.500 м³/ч", "Накопленный расход: 5321.250 м³",
                          "Процент от шкалы: 30.833 %", "Ток: 8.933 мА"}));
    f.apply({Fault::mute(3)});
    f.mark();
    f.screen->readings_block()->read_current_values();
    settle();
    // The first read had filled the table, so an empty one shows that a failed read clears the old
    // values. Left in place they would look current.
    QCOMPARE(f.screen->readings_block()->table()->topLevelItemCount(), 0);
    QCOMPARE(f.lines(), QStringList{"❌ Не удалось прочитать текущие значения"});
}

void TestVortexScreen::information_of_unknown_device()
{
    Fixture f;
    // A type code with no model name here. The screen falls back to the code in hex and to a text
    // in place of the picture, and the read still counts as successful.
    f.meter.state().device_type = QByteArray::fromHex("c2ff");
    f.meter.device->address = std::nullopt;   // found by detection
    f.mark();
    f.screen->read_device_info();
    settle();
    QCOMPARE(f.lines(), (QStringList{"✅ Прочитан тег: «FV-205»", "✅ Информация о приборе прочитана"}));
    QCOMPARE(f.screen->identity_block()->info_model_var()->text(), QString("Модель: ID C2FF"));
    QCOMPARE(f.screen->identity_block()->device_img_label()->text(), QString("нет изображения"));
    QCOMPARE(f.commands(), QList<int>{13});
}

void TestVortexScreen::medium_write_data()
{
    QTest::addColumn<int>("mode");              // -1: none chosen
    QTest::addColumn<QStringList>("entries");   // liquid density, gas density, pressure, temperature
    QTest::addColumn<bool>("write_protect");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("mode_after");
    // The two bytes in front of each write sub-code. They come from the layout, so a change to the
    // key there has to be matched here.
    const QString key = "a5 5a";   // the write key of the layout file
    // The two fillers bring both kinds of request to the same length. The mode request has the
    // key, the sub-code, one mode byte and 16 zeros; a value request has the key, the sub-code,
    // four float bytes, a unit byte and 12 zeros. Both make 20 bytes.
    const QString pad_mode = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    const QString pad_value = " 00 00 00 00 00 00 00 00 00 00 00 00";
    const QStringList reread{"↻ Обновляю «Выходные сигналы» после записи режима…", "✅ Диапазон прочитан"};
    // All four entries are checked before anything is sent, even those the mode hides. The bad
    // text in the gas entry therefore stops a liquid write, and the meter keeps mode 0.
    QTest::newRow("liquid mode, letters in a hidden gas entry")
        << 1 << QStringList{"1,25", "abc?", "", ""} << false << QStringList{}
        << QStringList{"❌ Некорректное числовое значение: «abc?» — не число"} << 0;
    // "1,25" is taken as 1.25, a comma being allowed as the decimal sign, and goes out as 3f a0 00
    // 00 with unit 0x5b (91). The gas values are valid but belong to hidden rows, so they are not
    // sent. The mode goes first and the range is read again last.
    QTest::newRow("liquid mode: liquid value only")
        << 0 << QStringList{"1,25", "2", "300", "20"} << false
        << QStringList{"149: " + key + " 06 00" + pad_mode, "149: " + key + " 08 3f a0 00 00 5b" + pad_value, "15: "}
        << (QStringList{"✅ Режим измерения записан: Жидкость, объёмный расход",
                        "✅ Плотность жидкости записана: 1.25 г/см³"} +
            reread)
        << 0;
    QTest::newRow("liquid mode, empty density: mode only")
        << 0 << QStringList{"", "2", "", ""} << false << QStringList{"149: " + key + " 06 00" + pad_mode, "15: "}
        << (QStringList{"✅ Режим измерения записан: Жидкость, объёмный расход"} + reread) << 0;
    // The dash in the temperature entry counts as no value, so two of the three gas values are
    // sent: 2 as 40 00 00 00 and 300 as 43 96 00 00. An empty entry is skipped in the same way and
    // never sent as zero.
    QTest::newRow("gas mode: the gas values")
        << 3 << QStringList{"1", "2", "300", "—"} << false
        << QStringList{"149: " + key + " 06 03" + pad_mode, "149: " + key + " 0b 40 00 00 00 5c" + pad_value,
                       "149: " + key + " 0c 43 96 00 00 0c" + pad_value, "15: "}
        << (QStringList{"✅ Режим измерения записан: Газ, массовый расход",
                        "✅ Плотность газа записана: 2 кг/м³ (ст. усл.)", "✅ Давление газа записано: 300 кПа",
                        "↻ Обновляю «Выходные сигналы» после записи режима…",
                        // The range re-read against the new mode's unit list.
                        "⚠️ Единица прибора «м³/ч» не соответствует списку для текущего режима — показана как есть",
                        "✅ Диапазон прочитан"})
        << 3;
    // Saturated steam by pressure: its pressure alone, named for the steam.
    QTest::newRow("steam mode: the values it needs")
        << 7 << QStringList{"1", "2", "300", "150"} << false
        << QStringList{"149: " + key + " 06 07" + pad_mode, "149: " + key + " 0c 43 96 00 00 0c" + pad_value, "15: "}
        << (QStringList{"✅ Режим измерения записан: Пар насыщенный (P), массовый расход",
                        "✅ Давление пара записано: 300 кПа", "↻ Обновляю «Выходные сигналы» после записи режима…",
                        "⚠️ Единица прибора «м³/ч» не соответствует списку для текущего режима — показана как есть",
                        "✅ Диапазон прочитан"})
        << 7;
    QTest::newRow("mode refused: nothing further")
        << 3 << QStringList{"", "2", "300", "20"} << true << QStringList{"149: " + key + " 06 03" + pad_mode}
        << QStringList{"❌ Запись «режим измерения»: защита от записи (код 7)"} << 0;
    // 75 goes out as 42 96 00 00 and is refused. The write stops there: the pressure and
    // temperature are not sent and no block is read again. The mode was taken before that, so the
    // meter is left in mode 2.
    QTest::newRow("density out of the meter's range refused")
        << 2 << QStringList{"", "75", "300", "20"} << false
        << QStringList{"149: " + key + " 06 02" + pad_mode, "149: " + key + " 0b 42 96 00 00 5c" + pad_value}
        << QStringList{"✅ Режим измерения записан: Газ, объёмный расход",
                       "❌ Запись «плотность газа»: переданный параметр слишком велик (код 3)"}
        << 2;
    QTest::newRow("no mode chosen") << -1 << QStringList{"1", "", "", ""} << false << QStringList{}
                                    << QStringList{"❌ Не выбран режим измерения"} << 0;
}

void TestVortexScreen::medium_write()
{
    QFETCH(int, mode);
    QFETCH(QStringList, entries);
    QFETCH(bool, write_protect);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, lines);
    QFETCH(int, mode_after);
    Fixture f;
    f.meter.state().write_protect = write_protect;
    // Mode 0 is put in place first so that the last check can tell a known mode that was left
    // alone from one that was replaced.
    f.screen->outputs_block()->_last_vortex_mode = 0;
    // The mode is chosen before the entries are filled, because choosing may load a branch from
    // the meter and overwrite what was typed.
    if (mode >= 0)
        choose_mode(*f.screen, mode);
    VortexMediaBlock *b = f.screen->media_block();
    const QList<QLineEdit *> fields{b->liquid_density_entry(), b->gas_density_entry(), b->gas_press_entry(), b->gas_temp_entry()};
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(entries[i]);
    f.mark();
    f.screen->media_block()->write_media_params();
    settle();
    // A command without data leaves a blank after its colon, as in "15: ". Both sides are trimmed
    // so that blanks at the end don't decide the result.
    QStringList sent = f.requests();
    for (QString &r : sent)
        r = r.trimmed();
    for (QString &r : requests)
        r = r.trimmed();
    QCOMPARE(sent, requests);
    QCOMPARE(f.lines(), lines);
    QCOMPARE(int(f.meter.state().vortex_mode), mode_after);
    // The screen takes over the new mode just when the whole write reaches its closing range read.
    // In the refused-density row the meter already holds mode 2 while the outputs block still has
    // 0.
    QCOMPARE(f.screen->outputs_block()->_last_vortex_mode,
             std::optional<int>(lines.last() == "✅ Диапазон прочитан" ? mode : 0));
}

void TestVortexScreen::medium_value_set_to_nearest_is_written_and_read_back()
{
    Fixture f;
    // The meter now replaces a value out of range by the nearest permitted one and answers with a
    // warning code, where by default it would refuse the same 75 and the write would stop.
    f.meter.state().medium_to_nearest = true;
    f.screen->outputs_block()->_last_vortex_mode = 0;
    choose_mode(*f.screen, 2);
    VortexMediaBlock *b = f.screen->media_block();
    b->gas_density_entry()->setText("75");   // above the meter's 50
    b->gas_press_entry()->setText("300");
    b->gas_temp_entry()->setText("20");
    f.mark();
    f.screen->media_block()->write_media_params();
    settle();
    // The warning counts the step done: the rest follows, then what the meter holds.
    // The temperature typed is the one the mode's read of the gas branch
    // showed, which the meter holds: it is not sent again.
    QCOMPARE(f.commands(), (QList<int>{149, 149, 149, 144, 15}));
    // "144: 01" asks for the gas branch alone. The liquid branch has nothing to do with a gas mode
    // and is not read again.
    QCOMPARE(f.requests().at(3), QString("144: 01"));
    QCOMPARE(f.lines(), (QStringList{"✅ Режим измерения записан: Газ, объёмный расход",
                                     "✅ Плотность газа записана: 75 кг/м³ (ст. усл.)", "⚠️ предупреждение: установлено ближайшее допустимое значение (код 8)",
                                     "✅ Давление газа записано: 300 кПа",
                                     "↻ Перечитываю «Параметры среды»…",
                                     "↻ Обновляю «Выходные сигналы» после записи режима…", "✅ Диапазон прочитан"}));
    QCOMPARE(f.meter.state().gas_density, 50.0f);
    // The field changes from the typed 75 to the 50 the meter stored. Without the read-back the
    // screen would go on showing a density the meter does not use.
    QCOMPARE(b->gas_density_entry()->text(), QString("50"));
    QCOMPARE(f.meter.state().gas_temperature, 20.0f);
    QCOMPARE(f.screen->outputs_block()->_last_vortex_mode, std::optional<int>(2));
}

void TestVortexScreen::reads_that_get_nothing_never_end_done_data()
{
    // A read that fails as a whole ends with an error, one that brings part of the data ends with
    // a warning. Neither may print the line of a complete read.
    QTest::addColumn<QString>("read");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<bool>("unknown_gas_request");   // the layout's gas request is one the meter does not know
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("tag unanswered") << "information" << Faults{Fault::mute(13)} << false
                                    << QStringList{"❌ Не удалось прочитать тег", "❌ Информация о приборе не прочитана"};
    // A layout whose gas request the meter does not know: the liquid branch alone comes.
    QTest::newRow("gas branch refused")
        << "medium" << Faults{} << true
        << QStringList{"✅ Диапазон прочитан", "⚠️ Cmd144 (газ): недопустимый выбор (код 2)",
                       "⚠️ Параметры среды прочитаны не полностью"};
}

void TestVortexScreen::reads_that_get_nothing_never_end_done()
{
    QFETCH(QString, read);
    QFETCH(Faults, faults);
    QFETCH(bool, unknown_gas_request);
    QFETCH(QStringList, lines);
    Fixture f;
    LayoutFiles layouts;
    f.apply(faults);
    // The fixture already exists when the layout is switched, and the read that follows uses the
    // new one. cleanup() puts the usual layout back even if a comparison fails and leaves the test
    // early.
    if (unknown_gas_request)
        use_vortex_spec_file(layouts.variant("gas7.json", [](QJsonObject &root) {
            // Qt's JSON objects and arrays are values: toObject() and toArray() give copies. The
            // changed gas request must therefore be stored back at each level, ending with the
            // assignment to command; leaving out one of them would leave the layout as it was.
            edit_path(root, {"commands", "144"}, [](QJsonValueRef command) {
                QJsonObject c = command.toObject();
                QJsonArray transactions = c["transactions"].toArray();
                QJsonObject gas = transactions[1].toObject();
                gas["request"] = QJsonArray{QJsonObject{{"const", 7}}};
                transactions[1] = gas;
                c["transactions"] = transactions;
                command = c;
            });
        }));
    f.mark();
    if (read == "information")
        f.screen->read_device_info();
    else
        f.screen->media_block()->read_media_params();
    settle();
    QCOMPARE(f.lines(), lines);
}

void TestVortexScreen::medium_problems_shown_as_warnings_data()
{
    QTest::addColumn<int>("liquid_unit");   // the unit code the meter sends with the liquid density
    // A fault on command 144 hits both branches, since they share the command. To test the gas
    // branch alone the fault has to start after a good first read, and just that branch may then
    // be asked for.
    QTest::addColumn<Faults>("gas_faults");  // applied after the first read; then the gas branch alone is read
    QTest::addColumn<QStringList>("warnings");
    // The meter sends 92 where the layout permits 91. The value is still read and the read still
    // ends as done; the warning is the one sign of the mismatch.
    QTest::newRow("a unit the layout does not permit")
        << 92 << Faults{}
        << QStringList{"⚠️ vortex_liquid_density_unit=92 != единственного допустимого 91 (г/см³) — сверить с прибором"};
    QTest::newRow("gas branch silent")
        << 91 << Faults{Fault::mute(144)} << QStringList{"⚠️ Cmd144 (газ): нет ответа / команда не найдена в кадре"};
    QTest::newRow("gas branch refused")
        << 91 << Faults{Fault::response_code(144, 2)} << QStringList{"⚠️ Cmd144 (газ): недопустимый выбор (код 2)"};
}

void TestVortexScreen::medium_problems_shown_as_warnings()
{
    QFETCH(int, liquid_unit);
    QFETCH(Faults, gas_faults);
    QFETCH(QStringList, warnings);
    Fixture f;
    f.meter.state().vortex_mode = 0;
    f.meter.state().liquid_density_unit = quint8(liquid_unit);
    f.screen->media_block()->read_media_params();   // learns the mode first
    settle();
    f.apply(gas_faults);
    f.mark();
    if (!gas_faults.isEmpty())
        f.screen->media_block()->_load_media_branch("gas");
    else
        f.screen->media_block()->read_media_params();
    settle();
    // The success lines depend on which of the two reads ran, so they are taken out and the
    // warnings remain. Another unexpected line would still fail the comparison.
    QStringList got = f.lines();
    got.removeAll("✅ Диапазон прочитан");
    got.removeAll("✅ Параметры среды прочитаны");
    QCOMPARE(got, warnings);
}

void TestVortexScreen::mode_choice_loads_branch_only_when_empty_data()
{
    QTest::addColumn<int>("mode");
    // An entry that is empty or holds the dash counts as not read. The branch is loaded if an
    // entry the chosen mode needs is in that state; gaps in rows the mode hides cause no request.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("rows");
    QTest::newRow("gas mode, all gas values there") << 2 << QStringList{"", "1", "2", "3"} << QStringList{} << "DPT";
    QTest::newRow("superheated steam, its pressure never read")
        << 5 << QStringList{"", "1", "—", "3"} << QStringList{"144: 01"} << "PT";
    // Saturated steam by temperature needs no pressure and no density.
    QTest::newRow("saturated steam (T), only the pressure never read")
        << 6 << QStringList{"", "—", "—", "3"} << QStringList{} << "T";
    QTest::newRow("saturated steam (P), its pressure never read")
        << 7 << QStringList{"", "1", "—", "3"} << QStringList{"144: 01"} << "P";
    QTest::newRow("steam volume flow needs nothing") << 4 << QStringList{"", "", "", ""} << QStringList{} << "";
    // "144: 00" asks for the liquid branch and "144: 01" for the gas branch. The filled gas
    // entries don't help here, because the liquid modes need just the liquid density.
    QTest::newRow("liquid mode, liquid value empty") << 1 << QStringList{"", "1", "2", "3"} << QStringList{"144: 00"}
                                                     << "L";
    QTest::newRow("liquid mode, liquid value there") << 0 << QStringList{"1", "", "", ""} << QStringList{} << "L";
}

void TestVortexScreen::mode_choice_loads_branch_only_when_empty()
{
    QFETCH(int, mode);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, requests);
    QFETCH(QString, rows);
    Fixture f;
    VortexMediaBlock *b = f.screen->media_block();
    const QList<QLineEdit *> fields{b->liquid_density_entry(), b->gas_density_entry(), b->gas_press_entry(), b->gas_temp_entry()};
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(entries[i]);
    f.mark();
    choose_mode(*f.screen, mode);
    QCOMPARE(f.requests(), requests);
    QCOMPARE(rows_shown(b), rows);
    // Choosing writes nothing and leaves the instrument's mode as the check's mode.
    QCOMPARE(f.screen->outputs_block()->_last_vortex_mode, std::optional<int>());
    if (!requests.isEmpty()) {
        // A load brings the whole branch, so the density shows it even where the mode hides that
        // row. In modes 5 and 7 the typed gas density "1" is replaced by 1.205, although the
        // missing value was the pressure. Modes 0 and 1 are the liquid ones.
        QLineEdit *loaded = mode <= 1 ? b->liquid_density_entry() : b->gas_density_entry();
        QCOMPARE(loaded->text(), QString(mode <= 1 ? "0.998" : "1.205"));
    }
}

void TestVortexScreen::medium_rows_follow_the_mode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("labels");
    // The sub-codes are 0x08 for liquid density, 0x0B for gas density, 0x0C for pressure and 0x0D
    // for temperature. The mode's own 0x06 is absent in all rows, because the mode was read from
    // the meter and left unchanged.
    QTest::addColumn<QList<int>>("subcodes");   // command 149, after the user changed every row
    QTest::addColumn<QStringList>("lines");
    const QString liquid = "✅ Плотность жидкости записана: 1.5 г/см³";
    const QString density = "✅ Плотность газа записана: 2 кг/м³ (ст. усл.)";
    const QString gas_press = "✅ Давление газа записано: 500 кПа";
    const QString gas_temp = "✅ Температура газа записана: 150 °C";
    // Steam uses the same entries and sub-codes as gas; the labels and messages alone differ.
    // Pressure goes out as 0x0C in modes 2 and 3 as well as in 5 and 7.
    const QString steam_press = "✅ Давление пара записано: 500 кПа";
    const QString steam_temp = "✅ Температура пара записана: 150 °C";
    const QStringList gas_labels{"Плотность газа:", "Давление газа:", "Температура газа:"};
    QTest::newRow("0 liquid, volume") << 0 << "L" << QStringList{"Плотность жидкости:"} << QList<int>{0x08}
                                      << QStringList{liquid};
    QTest::newRow("1 liquid, mass") << 1 << "L" << QStringList{"Плотность жидкости:"} << QList<int>{0x08}
                                    << QStringList{liquid};
    QTest::newRow("2 gas, volume") << 2 << "DPT" << gas_labels << QList<int>{0x0B, 0x0C, 0x0D}
                                   << QStringList{density, gas_press, gas_temp};
    QTest::newRow("3 gas, mass") << 3 << "DPT" << gas_labels << QList<int>{0x0B, 0x0C, 0x0D}
                                 << QStringList{density, gas_press, gas_temp};
    // Mode 4 shows no rows, so four changed entries still leave nothing to send. The write ends
    // with a notice and without a request.
    QTest::newRow("4 steam, volume: nothing") << 4 << "" << QStringList{} << QList<int>{}
                                              << QStringList{"ℹ️ Изменений нет — записывать нечего"};
    QTest::newRow("5 superheated steam") << 5 << "PT" << QStringList{"Давление пара:", "Температура пара:"}
                                         << QList<int>{0x0C, 0x0D} << QStringList{steam_press, steam_temp};
    QTest::newRow("6 saturated steam by temperature") << 6 << "T" << QStringList{"Температура пара:"}
                                                      << QList<int>{0x0D} << QStringList{steam_temp};
    QTest::newRow("7 saturated steam by pressure") << 7 << "P" << QStringList{"Давление пара:"} << QList<int>{0x0C}
                                                   << QStringList{steam_press};
}

void TestVortexScreen::medium_rows_follow_the_mode()
{
    QFETCH(int, mode);
    QFETCH(QString, rows);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, subcodes);
    QFETCH(QStringList, lines);
    Fixture f;
    f.meter.state().vortex_mode = quint8(mode);
    // The starting values must differ from the ones typed later (500 and 150). A typed value equal
    // to the one held counts as unchanged and would not be sent.
    f.meter.state().gas_pressure = 250.5f;
    f.meter.state().gas_temperature = 20.0f;
    VortexMediaBlock *b = f.screen->media_block();
    b->read_media_params();
    settle();
    QCOMPARE(rows_shown(b), rows);
    QCOMPARE(labels_shown(b), labels);
    // A mode that needs no value says so where the rows would be.
    QCOMPARE(b->no_medium_note()->isHidden(), !rows.isEmpty());
    QCOMPARE(b->no_medium_note()->text(), QString("Объёмный расход пара прибор измеряет без параметров среды"));

    // The user changes every entry, shown or hidden: only the shown ones are sent.
    const QStringList typed{"1,5", "2", "500", "150"};
    const QList<QLineEdit *> entries = medium_entries(b);
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setText(typed[i]);
    f.mark();
    b->write_media_params();
    settle();
    QCOMPARE(subcodes_sent(f.requests()), subcodes);
    QCOMPARE(f.lines(), lines);
    // The comparisons work in both directions: a value must have reached the meter if its sub-code
    // was sent and must not have if it wasn't. In mode 7 the pressure becomes 500 while the
    // density and temperature keep their old values.
    QCOMPARE(f.meter.state().gas_density == 2.0f, subcodes.contains(0x0B));
    QCOMPARE(f.meter.state().gas_pressure == 500.0f, subcodes.contains(0x0C));
    QCOMPARE(f.meter.state().gas_temperature == 150.0f, subcodes.contains(0x0D));
}

QTEST_MAIN(TestVortexScreen)
#include "test_vortex_screen.moc"
