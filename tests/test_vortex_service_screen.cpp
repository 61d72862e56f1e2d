// The vortex service screen against the simulated meter: its own information
// block, the writes and their silent re-reads.
#include "devices/vortex_exp_device.h"
#include "guis/choice_box.h"
#include "guis/picture_label.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_exp_identity_block.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "expected_files.h"
#include "layout_files.h"
#include "screen_fixture.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <limits>

namespace {

using Fixture = ScreenFixture<VortexExpReaderFrame, VortexExpDevice>;

// The entry a row of the tests writes, by name.
QLineEdit *entry(VortexExpReaderFrame &screen, const QString &name)
{
    // Names pair with widgets here: the descriptor lives in the serial number entry and the long
    // tag in the name entry. A name that matches none of the three falls through to the message
    // entry, so a misspelt row name quietly tests the message.
    if (name == "tag")
        return screen.identity_block()->info_tag_var();
    if (name == "descriptor")
        return screen.identity_block()->info_sn_var();
    if (name == "long tag")
        return screen.identity_block()->info_name_var();
    return screen.identity_block()->info_msg_var();
}

// The entries a write takes its text from: the tag write takes two.
QStringList entries_of(const QString &what)
{
    // The order matters: `typed` and `shown` in the data rows are matched to these names by index,
    // tag first and descriptor second.
    return what == "tag" ? QStringList{"tag", "descriptor"} : QStringList{what};
}

// `typed` needs at least as many texts as the write has entries, two for "tag" and one otherwise.
// Extra texts would be ignored, and missing ones would index past the end of the list.
void type_into(VortexExpReaderFrame &screen, const QString &what, const QStringList &typed)
{
    const QStringList names = entries_of(what);
    for (int i = 0; i < names.size(); ++i)
        entry(screen, names[i])->setText(typed[i]);
}

// Starts the write through the block's own method and then settles, so the callers can compare the
// commands and lines as soon as this returns. As in entry(), an unknown name ends up as the
// message write.
void write(VortexExpReaderFrame &screen, const QString &what)
{
    if (what == "tag")
        screen.identity_block()->write_tag_serial();
    else if (what == "long tag")
        screen.identity_block()->write_long_tag();
    else
        screen.identity_block()->write_message();
    settle();
}

} // namespace

// Each test builds its own Fixture, so changes to the simulated meter's state or faults do not
// pass from one test to the next. The choice of layout file is made outside the fixture, which is
// why cleanup() resets it. Qt Test ties a test to its table by name: the slot ending in `_data`
// runs first and supplies the rows.
class TestVortexServiceScreen : public QObject {
    Q_OBJECT
private slots:
    void has_its_own_information_block();
    void information_read();
    void writes_are_read_back_silently_data();
    void writes_are_read_back_silently();
    void writes_refused_data();
    void writes_refused();
    void tag_write_date_data();
    void tag_write_date();
    void read_all_order();
    void full_read_report_data();
    void full_read_report();
    void full_read_cancelled_or_unsaved_data();
    void full_read_cancelled_or_unsaved();
    void tag_write_after_a_full_read_keeps_an_empty_descriptor();
    void values_that_are_no_number_read_alike_on_screen_and_in_report();
    // Qt Test calls this after each test and each data row, even when a failed comparison has
    // returned early. The missing layout file chosen by full_read_report() therefore cannot reach
    // the next row.
    void cleanup() { use_vortex_spec_file(); }
};

void TestVortexServiceScreen::has_its_own_information_block()
{
    Fixture f;
    VortexExpIdentityBlock *info = f.screen->identity_block();
    QCOMPARE(info->info_model_var()->text(), QString("Модель: Кредан-А"));
    // Before any read the entries hold a dash, not an empty string. The writes treat that dash as
    // "never read", as the rows below rely on.
    for (QLineEdit *e : {info->info_tag_var(), info->info_sn_var(), info->info_name_var(), info->info_msg_var()})
        QCOMPARE(e->text(), QString("—"));
    // One information block, at the top, with the picture; the other blocks stay.
    const QStringList labels = [&] {
        // findChildren() searches the whole widget tree of the screen, so a second information
        // block nested anywhere in it would show up in the counts.
        QStringList out;
        for (QLabel *l : f.screen->findChildren<QLabel *>())
            out << l->text();
        return out;
    }();
    // count() compares whole texts, and exactly 1 catches both a block that is absent and one that
    // appears twice.
    QCOMPARE(labels.count("Информация о приборе"), 1);
    QCOMPARE(labels.count("Дескриптор (зав№):"), 1);
    QCOMPARE(labels.count("Параметры среды"), 1);
    QCOMPARE(info->device_img_label()->text(), QString("—"));
    // The picture's parent must also contain the serial number entry, which shows that both sit in
    // the same block and not merely on the same screen.
    QVERIFY(info->device_img_label()->parentWidget()->isAncestorOf(info->info_sn_var()));
    // No buttons of the user screen's information block: the header's read
    // and a read and a write for three rows, then readings 4 (the read,
    // continuous reading, folding its chart and its CSV), outputs 2, medium 2,
    // commissioning 3.
    QCOMPARE(f.screen->findChildren<QPushButton *>().size(), (1 + 3 * 2) + 4 + 2 + 2 + 3);
}

void TestVortexServiceScreen::information_read()
{
    Fixture f;
    // An empty tag has to be reported as a dash, like an entry without a value, and not as empty
    // quotes.
    f.meter.state().tag = QString();
    f.screen->detected_info = f.meter.device->identify_device();
    f.mark();
    f.screen->read_device_info();
    settle();
    // Three commands give four values: Cmd13 brings both the tag and the descriptor, Cmd20 the
    // long tag and Cmd12 the message. Identification ran before mark(), so its commands are not
    // expected here.
    QCOMPARE(f.commands(), (QList<int>{13, 20, 12}));
    QCOMPARE(f.lines(), (QStringList{"✅ Прочитан тэг (позиция): «—»", "✅ Прочитан дескриптор (зав№): «173916»",
                                     "✅ Прочитана длинная метка: «Kredan FV-205 boiler feed»",
                                     "✅ Прочитано сообщение: «KREDAN DN50»", "✅ Информация о приборе прочитана"}));
    // The detected model reaches this line only through the full read.
    QCOMPARE(f.screen->identity_block()->info_model_var()->text(), QString("Модель: Кредан-А"));

    f.apply({Fault::mute(13), Fault::mute(20), Fault::mute(12)});
    // A text that no read could have produced, so finding it afterwards shows that a failed read
    // leaves the entry alone and does not blank it.
    f.screen->identity_block()->info_msg_var()->setText("KEEP");
    f.mark();
    f.screen->read_device_info();
    settle();
    // A command that gets no answer does not stop the ones after it: each adds its own warning,
    // and the summary comes last.
    QCOMPARE(f.lines(), (QStringList{"⚠️ Cmd13: пустой ответ", "⚠️ Cmd20: пустой ответ", "⚠️ Cmd12: пустой ответ",
                                     "❌ Информация о приборе не прочитана"}));
    QCOMPARE(f.screen->identity_block()->info_msg_var()->text(), QString("KEEP"));

    // Part of it: no "✅" for the block.
    f.apply({Fault::mute(20)});
    // The new fault set replaces the previous one: Cmd12, mute a moment ago, answers again in the
    // lines expected below.
    f.mark();
    f.screen->read_device_info();
    settle();
    // mid(2) skips the two lines that Cmd13 produces for the tag and the descriptor, leaving the
    // failed command, the one that worked and the summary.
    QCOMPARE(f.lines().mid(2), (QStringList{"⚠️ Cmd20: пустой ответ", "✅ Прочитано сообщение: «KREDAN DN50»",
                                            "⚠️ Информация о приборе прочитана не полностью"}));
}

// `commands` is the exact sequence on the wire. A tag write with nothing read yet is 13, 18, 13:
// read what is held, write, read back. The long tag goes 22 then 20 and the message 17 then 12,
// with no read beforehand because nothing else has to be sent along with them.
void TestVortexServiceScreen::writes_are_read_back_silently_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("typed");   // the entry, or tag and descriptor
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("shown");   // the entries after the re-read
    // Both typed before any read: the meter's date is read first, to go back with them.
    QTest::newRow("tag and descriptor, upper-cased by the instrument")
        << "tag" << QStringList{"ft-9", "555"} << QList<int>{13, 18, 13}
        << QStringList{"ℹ️ Тег переведён в верхний регистр: «FT-9»", "✅ Записаны тег «FT-9» и дескриптор «555»",
                       "↻ Перечитываю…"} << QStringList{"FT-9", "555"};
    // A field never read goes back as the instrument holds it, with its date.
    QTest::newRow("descriptor never read goes back as held")
        << "tag" << QStringList{"FT-101", "—"} << QList<int>{13, 18, 13}
        << QStringList{"✅ Записаны тег «FT-101» и дескриптор «173916»", "↻ Перечитываю…"}
        << QStringList{"FT-101", "173916"};
    // The mirror of the row above: the dash in the tag entry is replaced by the held tag and never
    // written as text. "SN 9" is already in upper case, so no notice about case precedes the
    // result.
    QTest::newRow("tag never read goes back as held")
        << "tag" << QStringList{"—", "SN 9"} << QList<int>{13, 18, 13}
        << QStringList{"✅ Записаны тег «FV-205» и дескриптор «SN 9»", "↻ Перечитываю…"}
        << QStringList{"FV-205", "SN 9"};
    // Spaces around the text are dropped, but its case is kept: unlike the tag and the message,
    // the long tag is not upper-cased.
    QTest::newRow("long tag") << "long tag" << QStringList{" Boiler 7 "} << QList<int>{22, 20}
                              << QStringList{"✅ Длинная метка записана: «Boiler 7»"} << QStringList{"Boiler 7"};
    // Ten digits, ten small letters, ten capitals and "01" make the 32 characters that remain. The
    // line and the entry must both show the shortened text, not the 40 characters typed.
    QTest::newRow("long tag of 40 characters: the entry takes 32")
        << "long tag" << QStringList{"0123456789abcdefghijABCDEFGHIJ0123456789"} << QList<int>{22, 20}
        << QStringList{"✅ Длинная метка записана: «0123456789abcdefghijABCDEFGHIJ01»"}
        << QStringList{"0123456789abcdefghijABCDEFGHIJ01"};
    // The notice about case comes before the result, and both quote the text as stored.
    QTest::newRow("message in lower case")
        << "message" << QStringList{"flow ok"} << QList<int>{17, 12}
        << QStringList{"ℹ️ Сообщение переведено в верхний регистр: «FLOW OK»", "✅ Сообщение записано: «FLOW OK»"}
        << QStringList{"FLOW OK"};
}

void TestVortexServiceScreen::writes_are_read_back_silently()
{
    QFETCH(QString, what);
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, commands);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, shown);
    Fixture f;
    // Typed before mark(), with no read in between, so each row starts from entries that have
    // never been read.
    type_into(*f.screen, what, typed);
    f.mark();
    write(*f.screen, what);
    QCOMPARE(f.commands(), commands);
    // The whole list is compared. A re-read that announced its values with "✅ Прочитан…" lines
    // would add entries and fail here, which is how its silence is tested.
    QCOMPARE(f.lines(), lines);
    const QStringList names = entries_of(what);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(entry(*f.screen, names[i])->text(), shown[i]);
}

// Two kinds of refusal are covered. Empty texts and characters that cannot be stored are stopped
// before anything is sent, so `commands` is empty. Failures of the exchange show what was sent: a
// command without an answer goes out three times, while one answered with an error code goes out
// once.
void TestVortexServiceScreen::writes_refused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QString>("line");
    // A dash and a lone space both count as empty. With neither field filled there is nothing to
    // write, so the held values are not even read.
    QTest::newRow("tag and descriptor never read")
        << "tag" << QStringList{"—", " "} << Faults{} << QList<int>{}
        << "⚠️ Тег и дескриптор пустые — записывать нечего";
    // The message names the first character that cannot be stored, here «П» from "ПОЗ-1". The
    // valid descriptor beside it is not written either, since the two go in one command.
    QTest::newRow("Cyrillic tag") << "tag" << QStringList{"ПОЗ-1", "555"} << Faults{} << QList<int>{}
                                  << "❌ Тег и дескриптор не записаны: символ «П» прибор сохранить не может (допустимы "
                                     "латинские буквы, цифры и знаки)";
    QTest::newRow("number sign in the descriptor")
        << "tag" << QStringList{"FT-1", "№555"} << Faults{} << QList<int>{}
        << "❌ Тег и дескриптор не записаны: символ «№» прибор сохранить не может (допустимы латинские буквы, цифры "
           "и знаки)";
    // The descriptor to send back is unknown, so after three unanswered Cmd13 the write is given
    // up. Cmd18 must not appear: it would overwrite the descriptor with something the instrument
    // never held.
    QTest::newRow("descriptor never read and not readable")
        << "tag" << QStringList{"FT-1", "—"} << Faults{Fault::mute(13)} << QList<int>{13, 13, 13}
        << "❌ Тег и дескриптор не записаны: не удалось прочитать то, что хранит прибор (Cmd13)";
    // The first Cmd13 succeeds and Cmd18 is refused with code 7. No second 13 follows, because
    // after a refusal there is nothing new to read back.
    QTest::newRow("tag refused by the instrument") << "tag" << QStringList{"FT-1", "555"}
        << Faults{Fault::response_code(18, 7)} << QList<int>{13, 18}
                                                   << "❌ Не удалось записать тег/дескриптор: защита от записи (код 7)";
    // The long tag accepts a wider set than the tag, descriptor and message, namely printable
    // ASCII, so its message words the limit differently.
    QTest::newRow("long tag in Cyrillic") << "long tag" << QStringList{"Котёл 7"} << Faults{} << QList<int>{}
                                          << "❌ Длинная метка не записана: символ «К» прибор сохранить не может "
                                             "(допустимы печатные символы ASCII)";
    QTest::newRow("long tag never read") << "long tag" << QStringList{"—"} << Faults{} << QList<int>{}
                                         << "⚠️ Длинная метка — записывать нечего";
    QTest::newRow("long tag unanswered") << "long tag" << QStringList{"B7"} << Faults{Fault::silent()} << QList<int>{22, 22, 22}
                                         << "❌ Не удалось записать длинную метку: прибор не ответил";
    QTest::newRow("message never read") << "message" << QStringList{"—"} << Faults{} << QList<int>{}
                                        << "⚠️ Сообщение пустое — записывать нечего";
    // "~" is printable ASCII, yet the message cannot hold it. The row keeps the narrower set of
    // the message apart from that of the long tag.
    QTest::newRow("message with a tilde") << "message" << QStringList{"A~B"} << Faults{} << QList<int>{}
                                          << "❌ Сообщение не записано: символ «~» прибор сохранить не может (допустимы "
                                             "латинские буквы, цифры и знаки)";
    QTest::newRow("message refused") << "message" << QStringList{"OK"} << Faults{Fault::response_code(17, 7)}
        << QList<int>{17}
                                     << "❌ Не удалось записать сообщение: защита от записи (код 7)";
}

void TestVortexServiceScreen::writes_refused()
{
    QFETCH(QString, what);
    QFETCH(QStringList, typed);
    QFETCH(Faults, faults);
    QFETCH(QList<int>, commands);
    QFETCH(QString, line);
    Fixture f;
    // A copy, not a reference, taken before the write, so the comparisons at the end have the
    // original values to check against.
    const sim::State before = f.meter.state();
    f.apply(faults);
    type_into(*f.screen, what, typed);
    f.mark();
    write(*f.screen, what);
    QCOMPARE(f.commands(), commands);
    // Exactly one line: a refusal must not be followed by a success line or by the notice that
    // values are being read again.
    QCOMPARE(f.lines(), QStringList{line});
    QCOMPARE(f.meter.state().tag, before.tag);
    QCOMPARE(f.meter.state().descriptor, before.descriptor);
    QCOMPARE(f.meter.state().message, before.message);
    QCOMPARE(f.meter.state().long_tag, before.long_tag);
}

// Cmd18 carries a date together with the tag and descriptor, so a write has to send one. Day 14 is
// a real date and must survive the write. Day 0 is no date at all, so the current one is sent and
// the note says so.
void TestVortexServiceScreen::tag_write_date_data()
{
    QTest::addColumn<int>("day_read");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("date read is written back") << 14 << "" << QDate(2024, 3, 14);
    QTest::newRow("day 0: today's date") << 0 << " (дата — текущая, ранее не читалась)" << QDate::currentDate();
}

void TestVortexServiceScreen::tag_write_date()
{
    QFETCH(int, day_read);
    QFETCH(QString, note);
    QFETCH(QDate, stored);
    Fixture f;
    f.meter.state().day = quint8(day_read);
    // This read gives the block the descriptor and the date. The write that follows can then
    // change the tag alone and send the rest back as read.
    f.screen->identity_block()->read_tag_serial();
    settle();
    f.screen->identity_block()->info_tag_var()->setText("FT-2");
    f.mark();
    f.screen->identity_block()->write_tag_serial();
    settle();
    // value(0) yields an empty string when there are no lines, so a write that logged nothing
    // fails the comparison instead of indexing out of range.
    QCOMPARE(f.lines().value(0), "✅ Записаны тег «FT-2» и дескриптор «173916»" + note);
    const sim::State &s = f.meter.state();
    // The meter keeps the year as an offset from 1900: 2024 is stored as 124.
    QCOMPARE(QDate(1900 + s.year, s.month, s.day), stored);
}

void TestVortexServiceScreen::read_all_order()
{
    Fixture f;
    f.screen->detected_info = f.meter.device->identify_device();
    f.mark();
    f.screen->read_all();
    settle();
    // The first three are the commands of the information read. Cmd144 is expected twice, so
    // dropping the second as a duplicate would break this order.
    const QList<int> order{13, 20, 12, 3, 144, 15, 144};
    // The blocks are read one after another, and the chain may still be running when settle()
    // returns. QTRY_COMPARE therefore keeps checking until the lists match or its timeout passes.
    QTRY_COMPARE(f.commands(), order);
    QTRY_COMPARE(f.lines().value(f.lines().size() - 1), QString("✅ Параметры среды прочитаны"));
    // QTRY_COMPARE passes the moment the lists match, so a further command sent later would go
    // unnoticed. Waiting and comparing again shows that the chain has really ended.
    QTest::qWait(200);
    QCOMPARE(f.commands(), order);
}

// Without the layout file Cmd144 fails for both the liquid and the gas parameters, giving two
// errors. Just the beginnings are listed, so the rows do not depend on how the cause is worded.
void TestVortexServiceScreen::full_read_report_data()
{
    QTest::addColumn<bool>("layout_file");
    QTest::addColumn<QString>("expected_file");   // "" when the report is checked by its lines
    QTest::addColumn<QStringList>("errors");       // the beginnings of the bullet lines
    QTest::newRow("complete read") << true << "headless_vortex_simulator.txt" << QStringList{};
    QTest::newRow("without the layout file")
        << false << "" << QStringList{"   • Параметры среды — жидкость (Cmd144): ", "   • Параметры среды — газ (Cmd144): "};
}

void TestVortexServiceScreen::full_read_report()
{
    QFETCH(bool, layout_file);
    QFETCH(QString, expected_file);
    QFETCH(QStringList, errors);
    LayoutFiles files;
    // Chosen before the fixture is built, so the device and the screen are created with the
    // missing file already in place.
    if (!layout_file)
        use_vortex_spec_file(files.missing());
    Fixture f;
    f.meter.device->address = std::nullopt;   // the full read detects the instrument itself
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    QString proposed;
    // Takes the place of asking the user for a path. It records the name the screen proposes but
    // returns the test's own path, so the report lands in the temporary folder; an empty optional
    // would mean that the user cancelled.
    f.screen->ask_save_path = [&](const QString &name) -> std::optional<QString> {
        proposed = name;
        return path;
    };
    f.mark();
    f.screen->read_all_and_save();
    settle();
    // The proposed name must be "vortex_", eight digits, "_", six digits and ".txt", with nothing
    // before or after.
    QVERIFY2(QRegularExpression("^vortex_\\d{8}_\\d{6}\\.txt$").match(proposed).hasMatch(), qPrintable(proposed));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    const QStringList lines = f.lines();
    if (errors.isEmpty()) {
        // Splitting both texts into lines makes a failure point to the first line that differs
        // instead of printing two whole reports.
        QCOMPARE(report_parts(report).body.split('\n'), expected_text(expected_file).split('\n'));
        QCOMPARE(lines, QStringList{"✅ Данные сохранены в " + path});
    } else {
        // One summary line plus one line for each error: three lines in the row without the layout
        // file.
        QCOMPARE(lines.size(), 1 + errors.size());
        QCOMPARE(lines.first(), "⚠️ Данные сохранены в " + path + " (были ошибки чтения)");
        for (int i = 0; i < errors.size(); ++i)
            QVERIFY2(lines[i + 1].startsWith(errors[i]), qPrintable(lines[i + 1]));
        // The measuring mode is a dash because it was not read, and the section of read errors
        // must follow directly after it.
        QVERIFY(report.contains("Режим измерения: —\n\n[Ошибки чтения]\n"));
    }
    // The screen shows what was read.
    QCOMPARE(f.screen->identity_block()->info_tag_var()->text(), QString("FV-205"));
    // These hold for both rows: a failed Cmd144 must not keep the values of the other commands off
    // the screen.
    QCOMPARE(f.screen->identity_block()->info_sn_var()->text(), QString("173916"));
    QCOMPARE(f.screen->identity_block()->info_name_var()->text(), QString("Kredan FV-205 boiler feed"));
    QCOMPARE(f.screen->outputs_block()->upv_entry()->text(), QString("60.00"));
    // Without the layout file the mode stays unset. Falling back to 0 would be wrong, as 0 is a
    // real mode, the one read in the complete row.
    QCOMPARE(f.screen->outputs_block()->_last_vortex_mode, layout_file ? std::optional<int>(0) : std::nullopt);
}

// Both rows end without a report, once by choice and once through an error. What was read must
// reach the screen in either case.
void TestVortexServiceScreen::full_read_cancelled_or_unsaved_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("folder missing") << false;
}

void TestVortexServiceScreen::full_read_cancelled_or_unsaved()
{
    QFETCH(bool, cancel);
    Fixture f;
    f.meter.state().descriptor = QString();
    // Mode 3 and unit 188 are what the screen must show below as gas mass flow and "н.м³/ч".
    f.meter.state().vortex_mode = 3;
    f.meter.state().range_unit = 188;
    QTemporaryDir dir;
    // The "missing" subfolder is never created, and opening a file for writing does not create
    // folders, so the save fails.
    const QString path = dir.filePath("missing/report.txt");
    f.screen->ask_save_path = [&](const QString &) { return cancel ? std::nullopt : std::optional<QString>(path); };
    f.mark();
    f.screen->read_all_and_save();
    settle();
    QVERIFY(!QFile::exists(path));
    // Cancelling is not an error and logs nothing. A failed save logs a single line, of which the
    // fixed beginning is compared, since the cause follows it.
    if (cancel) {
        QCOMPARE(f.lines(), QStringList());
    } else {
        QCOMPARE(f.lines().size(), 1);
        QVERIFY2(f.lines().first().startsWith("❌ Ошибка сохранения файла: "), qPrintable(f.lines().first()));
    }
    // Filled all the same: an empty descriptor shows as one (the device id
    // never stands in for it), the mode's unit list, and the range unit with
    // the code it was read with.
    QCOMPARE(f.screen->identity_block()->info_sn_var()->text(), QString("—"));
    QCOMPARE(f.screen->identity_block()->info_model_var()->text(), QString("Модель: Кредан-А"));
    QCOMPARE(f.screen->media_block()->media_mode_combobox()->text(), QString("Газ, массовый расход"));
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->text(), QString("н.м³/ч"));
    QCOMPARE(f.screen->outputs_block()->unit_combobox()->code(), std::optional<int>(188));
    // isHidden() tells that the entry itself was hidden, as a gas mode requires. Checking for "not
    // visible" would also pass if the whole screen had simply not been shown.
    QVERIFY(f.screen->media_block()->liquid_density_entry()->isHidden());
}

// The device id a full read brings is not the descriptor: the tag row's
// write, untouched, leaves the meter's empty descriptor empty.
void TestVortexServiceScreen::tag_write_after_a_full_read_keeps_an_empty_descriptor()
{
    Fixture f;
    f.meter.state().descriptor = QString();
    // Cancels the save: this test needs the values the full read puts on the screen, not the
    // report.
    f.screen->ask_save_path = [](const QString &) { return std::nullopt; };
    f.screen->read_all_and_save();
    settle();
    QCOMPARE(f.screen->identity_block()->info_sn_var()->text(), QString("—"));
    f.mark();
    f.screen->identity_block()->write_tag_serial();
    settle();
    // trimmed() lets a value padded with spaces count as empty. The tag is checked the same way,
    // to show that the write returned it unchanged.
    QCOMPARE(f.meter.state().descriptor.trimmed(), QString());
    QCOMPARE(f.meter.state().tag.trimmed(), QString("FV-205"));
    // Empty quotes, not «—»: the dash on the screen stands for an empty descriptor and must not be
    // written as text.
    QVERIFY2(f.lines().contains("✅ Записаны тег «FV-205» и дескриптор «»"), qPrintable(f.lines().join('\n')));
}

void TestVortexServiceScreen::values_that_are_no_number_read_alike_on_screen_and_in_report()
{
    Fixture f;
    // NaN and both infinities are each put in a different value, so the three kinds of non-number
    // are all tried, and each must appear as a dash.
    f.meter.state().gas_pressure = std::numeric_limits<float>::quiet_NaN();
    f.meter.state().upper_range = std::numeric_limits<float>::infinity();
    f.meter.state().pv = -std::numeric_limits<float>::infinity();
    // The block reads.
    f.screen->media_block()->read_media_params();
    settle();
    f.screen->readings_block()->read_current_values();
    settle();
    QCOMPARE(f.screen->media_block()->gas_press_entry()->text(), QString("—"));
    QCOMPARE(f.screen->outputs_block()->upv_entry()->text(), QString("—"));
    // The dash replaces the number alone; the caption and the unit stay in the row.
    QCOMPARE(f.screen->readings_block()->table()->rows().value(0), QString("Текущий расход: — м³/ч"));

    // The full read, over other texts, and its report.
    f.screen->media_block()->gas_press_entry()->setText("1");
    // Both entries already show a dash from the block reads. Overwriting them with "1" makes the
    // checks after the full read prove that it set them itself.
    f.screen->outputs_block()->upv_entry()->setText("1");
    QTemporaryDir dir;
    f.screen->ask_save_path = [&](const QString &) -> std::optional<QString> { return dir.filePath("r.txt"); };
    f.screen->read_all_and_save();
    settle();
    QCOMPARE(f.screen->media_block()->gas_press_entry()->text(), QString("—"));
    QCOMPARE(f.screen->outputs_block()->upv_entry()->text(), QString("—"));
    QFile file(dir.filePath("r.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList report = QString::fromUtf8(file.readAll()).split('\n');
    // On a list, contains() matches a whole line, so the caption, the dash and the unit must all
    // be exact.
    QVERIFY(report.contains("Давление газа: — кПа"));
    QVERIFY(report.contains("Макс. расход (20 мА): — м³/ч"));
    QVERIFY(report.contains("Текущий расход (PV): — м³/ч"));
}

// Supplies main() with the application object the widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestVortexServiceScreen)
#include "test_vortex_service_screen.moc"
