// The service screen of another maker's HART device writes its range, unit,
// damping and transfer function: only what the user changed goes out (the
// simulator's record of requests proves it), each write is judged from its
// reply and journaled, and the fields then show what the device holds.
#include "guis/choice_box.h"
#include "guis/generic_gui.h"
#include "guis/generic_identity_block.h"
#include "guis/generic_range_block.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "journal/journal_reader.h"
#include "screen_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using GenericScreen = ScreenFixture<GenericExpReaderFrame, GenericDevice>;

// Puts "field=text" into the range block as a user would: typed into an
// entry, picked from a drop-down.
void edit_range(GenericRangeBlock *block, const QString &edit)
{
    // The first '=' splits the edit and the rest is kept whole: "upper=1500,5" gives the field
    // upper and the text 1500,5, comma included.
    const QString field = edit.section(QLatin1Char('='), 0, 0);
    const QString text = edit.section(QLatin1Char('='), 1);
    if (field == "unit" || field == "transfer") {
        ChoiceBox *box = field == "unit" ? block->unit_box() : block->transfer_box();
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(edit));
        box->setCurrentIndex(index);
        // Qt emits activated for a user's pick and not for setCurrentIndex, so the helper emits it
        // itself; without it a block listening for the user's choice would not hear of this one.
        emit box->activated(index);
        return;
    }
    QLineEdit *entry = field == "lower"   ? block->lower_entry()
                       : field == "upper" ? block->upper_entry()
                                          : block->damping_entry();
    entry->setText(text);
}

// "label: old → new (command) — outcome" of each record of the journal.
QStringList journal_lines(const QString &path)
{
    QStringList lines;
    JournalReader(path).read([&lines](const JournalRecord &r) {
        // The call with three texts fills %1 to %3 in one pass; the command number then takes %4
        // and the outcome %5, as a single arg fills the lowest place left.
        lines << QStringLiteral("%1: %2 → %3 (%4) — %5")
                     .arg(r.intent.label, old_value_text(r), r.intent.new_value)
                     .arg(r.intent.command)
                     .arg(outcome_text(r));
        return true;
    });
    return lines;
}

// A service screen whose range block has read the device, its writes journaled.
struct RangeBench {
    // The order matters: the journal is attached before any write, the first read gives the block
    // the values that later edits are compared with, and mark() follows settle() so that this read
    // is not among the requests and lines a test checks.
    RangeBench()
    {
        auto context = std::make_shared<JournalContext>();
        context->journal = std::make_shared<WriteJournal>(dir.filePath("journal.jsonl"));
        f.meter.device->journal = context;
        f.screen->range_block()->read_range();
        settle();
        f.mark();
    }
    GenericRangeBlock *block() const { return f.screen->range_block(); }
    QStringList journal() const { return journal_lines(dir.filePath("journal.jsonl")); }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // screen and the device that use the journal in it.
    QTemporaryDir dir;
    GenericScreen f;
};

} // namespace

// Qt Test runs a private slot as a test, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. Each test builds its own simulated meter, so no row sees
// another's writes.
class TestGenericScreen : public QObject {
    Q_OBJECT
private slots:
    void the_user_level_only_reads();
    void range_writes_send_what_changed_data();
    void range_writes_send_what_changed();
    void refused_before_sending_data();
    void refused_before_sending();
    void a_write_protected_device_refuses();
    void readings_show_the_percent_of_range();
    void full_read_gives_the_device_variables_data();
    void full_read_gives_the_device_variables();
    void identity_writes_send_what_changed_data();
    void identity_writes_send_what_changed();
};

// The user screen shows the same fields and writes none of them.
void TestGenericScreen::the_user_level_only_reads()
{
    SimulatedMeter<GenericDevice> meter(sim::DeviceKind::Generic);
    GenericReaderFrame screen(nullptr, meter.device);
    GenericRangeBlock *block = screen.range_block();
    block->read_range();
    settle();
    QCOMPARE(block->upper_entry()->text(), QStringLiteral("1000"));
    QCOMPARE(block->unit_box()->text(), QStringLiteral("кПа"));
    QVERIFY(!button_of(block, QStringLiteral("💾 Записать")));
    QVERIFY(block->upper_entry()->isReadOnly());
    QVERIFY(block->lower_entry()->isReadOnly());
    QVERIFY(!block->unit_box()->isEnabled());
    QVERIFY(!block->transfer_box()->isEnabled());
    QVERIFY(!button_of(screen.identity_block(), QStringLiteral("💾 Записать")));
    QVERIFY(screen.identity_block()->tag_entry()->isReadOnly());

    // The service screen is the counter-check: the same caption finds a button there, so the
    // missing button above cannot come from a misspelt caption or from a lookup that finds
    // nothing.
    GenericScreen service;
    QVERIFY(button_of(service.screen->range_block(), QStringLiteral("💾 Записать")));
    QVERIFY(!service.screen->range_block()->upper_entry()->isReadOnly());
}

// The simulated device starts a row with the range 0 … 1000 кПа, damping 0.5 с and the linear
// transfer function, so the shown column repeats these wherever the edits leave them alone.
void TestGenericScreen::range_writes_send_what_changed_data()
{
    QTest::addColumn<QStringList>("edits");      // "field=text", in order
    QTest::addColumn<QStringList>("sent");       // the writes, before the read of command 15 again
    QTest::addColumn<QStringList>("at_wait");    // what had been sent at the pause after a new unit
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QStringList>("shown");      // lower, upper, unit, damping, transfer after the write

    // Command 35 carries the unit, the upper limit and then the lower one, so the lower limit goes
    // out though the user left it alone. The comma is taken as a decimal point: 44 bb 90 00 is
    // 1500.5 as a four-byte float, and the zero bytes are the lower limit 0.
    QTest::newRow("upper typed with a comma")
        << QStringList{"upper=1500,5"} << QStringList{"35: 0c 44 bb 90 00 00 00 00 00"} << QStringList{}
        << "✅ Диапазон записан: 0 … 1500.5 кПа"
        << QStringList{"Диапазон: 0 … 1000 кПа → 0 … 1500.5 кПа (35) — выполнено"}
        << QStringList{"0", "1500.5", "кПа", "0.5", "линейная"};
    QTest::newRow("lower typed, the upper goes back as held")
        << QStringList{"lower=100"} << QStringList{"35: 0c 44 7a 00 00 42 c8 00 00"} << QStringList{}
        << "✅ Диапазон записан: 100 … 1000 кПа"
        << QStringList{"Диапазон: 0 … 1000 кПа → 100 … 1000 кПа (35) — выполнено"}
        << QStringList{"100", "1000", "кПа", "0.5", "линейная"};
    // A new unit goes out by command 44, a pause follows, and at_wait shows that command 35 had
    // not been sent by then. The range is given in the new unit, 41 20 00 00 being 10. Both
    // commands are journaled with the same old and new range and differ in the command number.
    QTest::newRow("another unit and its range")
        << QStringList{"unit=бар", "upper=10"} << QStringList{"44: 07", "35: 07 41 20 00 00 00 00 00 00"}
        << QStringList{"44: 07"} << "✅ Диапазон записан: 0 … 10 бар"
        << QStringList{"Диапазон: 0 … 1000 кПа → 0 … 10 бар (44) — выполнено",
                       "Диапазон: 0 … 1000 кПа → 0 … 10 бар (35) — выполнено"}
        << QStringList{"0", "10", "бар", "0.5", "линейная"};
    // The program leaves a reversed range to the device: this one refuses it.
    QTest::newRow("a reversed range, the device's to take or refuse")
        << QStringList{"lower=1000", "upper=0"} << QStringList{"35: 0c 00 00 00 00 44 7a 00 00"} << QStringList{}
        << "❌ Диапазон не записан: верхняя граница диапазона слишком мала (код 12)"
        << QStringList{"Диапазон: 0 … 1000 кПа → 1000 … 0 кПа (35) — отказ: верхняя граница диапазона слишком мала "
                       "(код 12)"}
        << QStringList{"0", "1000", "кПа", "0.5", "линейная"};
    QTest::newRow("damping alone, with a comma")
        << QStringList{"damping=2,5"} << QStringList{"34: 40 20 00 00"} << QStringList{}
        << "✅ Демпфирование записано: 2.5 с"
        << QStringList{"Демпфирование: 0.5 с → 2.5 с (34) — выполнено"}
        << QStringList{"0", "1000", "кПа", "2.5", "линейная"};
    QTest::newRow("transfer function alone")
        << QStringList{"transfer=квадратный корень"} << QStringList{"47: 01"} << QStringList{}
        << "✅ Передаточная функция записана: «квадратный корень»"
        << QStringList{"Передаточная функция: линейная → квадратный корень (47) — выполнено"}
        << QStringList{"0", "1000", "кПа", "0.5", "квадратный корень"};
    // Typing 0.5 and then 1,5 gives one command 34 with the last value, as edits by themselves
    // send nothing. The writes go in the order range, damping, transfer function, and the line
    // looked for is that of the last one.
    QTest::newRow("range, damping and transfer function")
        << QStringList{"upper=250", "damping=0.5", "damping=1,5", "transfer=квадратный корень"}
        << QStringList{"35: 0c 43 7a 00 00 00 00 00 00", "34: 3f c0 00 00", "47: 01"} << QStringList{}
        << "✅ Передаточная функция записана: «квадратный корень»"
        << QStringList{"Диапазон: 0 … 1000 кПа → 0 … 250 кПа (35) — выполнено",
                       "Демпфирование: 0.5 с → 1.5 с (34) — выполнено",
                       "Передаточная функция: линейная → квадратный корень (47) — выполнено"}
        << QStringList{"0", "250", "кПа", "1.5", "квадратный корень"};
    // A change is judged against the value the device gave, not by whether a field was touched:
    // damping goes to 3 and back to 0.5 and counts as unchanged. Then nothing is sent, not even
    // the repeated read, and nothing is journaled.
    QTest::newRow("a value typed back as it was read")
        << QStringList{"upper=1000", "damping=3", "damping=0.5"} << QStringList{} << QStringList{}
        << "ℹ️ Изменений нет — записывать нечего" << QStringList{}
        << QStringList{"0", "1000", "кПа", "0.5", "линейная"};
}

void TestGenericScreen::range_writes_send_what_changed()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, at_wait);
    QFETCH(QString, line);
    QFETCH(QStringList, journal);
    QFETCH(QStringList, shown);
    RangeBench bench;
    for (const QString &edit : edits)
        edit_range(bench.block(), edit);
    button_of(bench.block(), QStringLiteral("💾 Записать"))->click();
    settle();

    // The writes, then command 15 again; nothing at all when nothing changed.
    QCOMPARE(bench.f.requests(), sent.isEmpty() ? QStringList{} : sent + QStringList{"15: "});
    QCOMPARE(bench.f.requests_at_wait, at_wait);
    QVERIFY2(bench.f.lines().contains(line), qPrintable(bench.f.lines().join('\n')));
    QCOMPARE(bench.journal(), journal);
    const GenericRangeBlock *block = bench.block();
    QCOMPARE((QStringList{block->lower_entry()->text(), block->upper_entry()->text(), block->unit_box()->text(),
                          block->damping_entry()->text(), block->transfer_box()->text()}),
             shown);
}

void TestGenericScreen::refused_before_sending_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("line");
    // The device holds 0 … 1000, so typing 1000 as the lower limit alone makes the two equal.
    // Equal limits are stopped here, while a reversed range is left to the device.
    QTest::newRow("lower equal to upper") << QStringList{"lower=1000"}
                                          << "❌ Некорректное значение диапазона: нижняя и верхняя границы равны "
                                             "(«1000»)";
    QTest::newRow("upper no number") << QStringList{"upper=1.0.0"}
                                     << "❌ Некорректное значение диапазона: «1.0.0» — не число";
    // The new upper limit is valid by itself, yet it must not go out: damping is checked before
    // the first write, so a bad field cannot leave the device with half of the changes.
    QTest::newRow("negative damping, with a range change")
        << QStringList{"upper=900", "damping=-1"}
        << "❌ Некорректное значение демпфирования: Время демпфирования не может быть отрицательным";
}

// A value out of its limits is refused with its line before any frame goes out.
void TestGenericScreen::refused_before_sending()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, line);
    RangeBench bench;
    for (const QString &edit : edits)
        edit_range(bench.block(), edit);
    bench.block()->write_range();
    settle();
    QCOMPARE(bench.f.requests(), QStringList{});
    // The whole log is compared, not searched: the refusal stands alone, with no line of a write
    // or a repeated read beside it.
    QCOMPARE(bench.f.lines(), QStringList{line});
    QCOMPARE(bench.journal(), QStringList{});
}

// The device answers 7: the write is told and journaled as refused, and the
// fields show the range it kept.
void TestGenericScreen::a_write_protected_device_refuses()
{
    RangeBench bench;
    // Protection is set after the bench's first read, so the block sends the write without knowing
    // of it, and the protection entry checked at the end can have its text from the second read
    // alone.
    bench.f.meter.state().write_protect = true;
    edit_range(bench.block(), "upper=1500");
    edit_range(bench.block(), "transfer=квадратный корень");
    bench.block()->write_range();
    settle();
    // The transfer function was changed too, but its command 47 is missing: the refused write ends
    // the series. Command 15 still follows, which brings both edited fields back to the device's
    // values. 44 bb 80 00 is 1500.
    QCOMPARE(bench.f.requests(), (QStringList{"35: 0c 44 bb 80 00 00 00 00 00", "15: "}));
    QCOMPARE(bench.f.lines(), (QStringList{"❌ Диапазон не записан: защита от записи (код 7)", "↻ Перечитываю диапазон…",
                                           "✅ Диапазон прочитан: 0 … 1000 кПа"}));
    const QStringList journal = bench.journal();
    QCOMPARE(journal.size(), 1);
    QVERIFY2(journal.first().startsWith(QStringLiteral("Диапазон: 0 … 1000 кПа → 0 … 1500 кПа (35) — отказ: ")),
             qPrintable(journal.first()));
    QCOMPARE(bench.block()->upper_entry()->text(), QStringLiteral("1000"));
    QCOMPARE(bench.block()->transfer_box()->text(), QStringLiteral("линейная"));
    QCOMPARE(bench.block()->protection_entry()->text(), QStringLiteral("включена"));
}

// The block's read asks command 2 after command 3 and shows its percent of
// range beside the loop current; a device that does not give it loses that row only.
void TestGenericScreen::readings_show_the_percent_of_range()
{
    GenericScreen f;
    ReadingsBlock *readings = f.screen->readings_block();
    // The two values agree: 8 mA is (8 − 4) / 16 = 25 % of the 4 … 20 mA span, and 250 of 0 … 1000
    // is 25 % too.
    f.meter.state().loop_current = 8.0f;
    f.meter.state().pv = 250.0f;   // kPa, of a range 0 … 1000
    readings->read_current_values();
    settle();
    QCOMPARE(f.commands(), (QList<int>{3, 2}));
    QStringList rows = readings->table()->rows();
    QCOMPARE(rows.mid(rows.size() - 2), (QStringList{"Ток петли: 8.000 мА", "Процент диапазона: 25.000 %"}));

    f.meter.faults().silent_commands.insert(2);
    f.mark();
    readings->read_current_values();
    settle();
    // The unanswered command 2 is asked three times in all before the read gives it up.
    QCOMPARE(f.commands(), (QList<int>{3, 2, 2, 2}));
    rows = readings->table()->rows();
    // The percent row goes away instead of keeping the 25 % of the earlier read, which would pass
    // for a fresh value.
    QCOMPARE(rows.last(), QStringLiteral("Ток петли: 8.000 мА"));
}

void TestGenericScreen::full_read_gives_the_device_variables_data()
{
    QTest::addColumn<int>("hart");
    QTest::addColumn<QStringList>("section");   // the report's lines from «[Переменные прибора]» on
    // The empty last text is the blank line that closes the section in the report, so a fifth
    // variable in its place would fail the comparison.
    QTest::newRow("HART 7") << 7
                            << QStringList{"[Переменные прибора]", "Переменная 0: 412.5 кПа (достоверно)",
                                           "Переменная 1: 21.5 °C (достоверно)",
                                           "Переменная 2: 101.3 кПа (достоверно)",
                                           "Переменная 3: 24 °C (достоверно)", ""};
    QTest::newRow("HART 5: neither command 9 nor the long tag") << 5 << QStringList{};
}

// The service level's full read asks a HART 6 or 7 device for its device
// variables 0 to 3 (command 9), and the report lists them.
void TestGenericScreen::full_read_gives_the_device_variables()
{
    QFETCH(int, hart);
    QFETCH(QStringList, section);
    GenericScreen f;
    // The revision is given by hand instead of by detection, with the same value in the screen's
    // detected_info and in the device.
    DeviceIdentity identity;
    identity.universal_revision = hart;
    f.screen->detected_info = identity;
    f.screen->device->universal_revision = hart;
    QTemporaryDir dir;
    const QString report = dir.filePath("report.txt");
    f.screen->ask_save_path = [report](const QString &) { return std::optional<QString>(report); };
    f.screen->read_all_and_save();
    settle();
    // The anchor keeps out commands whose number merely ends in 9. One request asks for all four
    // variables, its bytes being their codes 0 to 3.
    QCOMPARE(f.requests().filter(QRegularExpression("^9: ")),
             section.isEmpty() ? QStringList{} : QStringList{"9: 00 01 02 03"});
    // A HART 5 device has no long tag to be asked.
    QCOMPARE(f.requests().filter(QRegularExpression("^20: ")).size(), hart == 5 ? 0 : 1);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // indexOf gives -1 when the report has no such section, and the comparison then takes an empty
    // list for it.
    const qsizetype at = lines.indexOf(QStringLiteral("[Переменные прибора]"));
    QCOMPARE(at >= 0 ? lines.mid(at, section.size()) : QStringList{}, section);
    // A question left out for a HART 5 device must not be listed as a read error.
    QVERIFY(!lines.contains(QStringLiteral("[Ошибки чтения]")));
}

void TestGenericScreen::identity_writes_send_what_changed_data()
{
    QTest::addColumn<int>("hart");             // the revision detection found
    QTest::addColumn<QStringList>("edits");    // "field=text": tag, descriptor, message, long_tag
    QTest::addColumn<QStringList>("sent");     // the writes, before the identity is read again
    QTest::addColumn<QStringList>("lines");    // among the log's lines
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("meter_tag");    // the tag the meter is named by afterwards

    const QString reread = QStringLiteral("↻ Перечитываю «Информация о приборе»…");
    // Command 18 carries the tag, the descriptor and the date together, so the two the user left
    // alone go back as they were read; otherwise the write would replace them. The tag is
    // upper-cased before sending, and the log says so.
    QTest::newRow("tag, upper-cased, with the descriptor and the date held")
        << 7 << QStringList{"tag=pt-102"}
        << QStringList{"18: 41 4b 71 c3 28 20 41 21 53 4d 54 85 81 83 54 4a 08 20 05 09 7b"}
        << QStringList{"ℹ️ Тег переведён в верхний регистр: «PT-102»",
                       "✅ Тег «PT-102» и дескриптор «PRESSURE XMTR» записаны", reread}
        << QStringList{"Тег и дескриптор: «PT-101», «PRESSURE XMTR» → «PT-102», «PRESSURE XMTR» (18) — выполнено"}
        << "PT-102";
    // Characters are packed at six bits each: the eight of «BOILER 3» take the first six bytes,
    // and 24 spaces fill the other 18 of the 24.
    QTest::newRow("message alone")
        << 7 << QStringList{"message=BOILER 3"}
        << QStringList{"17: 08 f2 4c 15 28 33 82 08 20 82 08 20 82 08 20 82 08 20 82 08 20 82 08 20"}
        << QStringList{"✅ Сообщение записано: «BOILER 3»", reread}
        << QStringList{"Сообщение: STEAM HEADER 2 → BOILER 3 (17) — выполнено"} << "PT-101";
    // The long tag goes out at one byte a character and keeps its lower case: 13 characters and 19
    // spaces make up 32 bytes.
    QTest::newRow("long tag alone")
        << 7 << QStringList{"long_tag=PT-101 boiler"}
        << QStringList{"22: 50 54 2d 31 30 31 20 62 6f 69 6c 65 72" + QString(" 20").repeated(19)}
        << QStringList{"✅ Длинная метка записана: «PT-101 boiler»", reread}
        << QStringList{"Длинная метка: PT-101 steam header pressure → PT-101 boiler (22) — выполнено"} << "PT-101";
    // The refusal comes from the program, with no write sent and no journal record, yet the block
    // reads the identity again.
    QTest::newRow("long tag of a HART 5 device")
        << 5 << QStringList{"long_tag=PT-101 boiler"} << QStringList{}
        << QStringList{"❌ Длинная метка не записана: у прибора HART 5 её нет (команда 22 — с HART 6)", reread}
        << QStringList{} << "PT-101";
    QTest::newRow("a text typed back as it was read")
        << 7 << QStringList{"message=OTHER", "message=STEAM HEADER 2"} << QStringList{}
        << QStringList{"ℹ️ Изменений нет — записывать нечего"} << QStringList{} << "PT-101";
}

// Only the texts the user changed go out, each judged and journaled; the
// block then reads what the device holds, and a tag taken renames the meter.
void TestGenericScreen::identity_writes_send_what_changed()
{
    QFETCH(int, hart);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, journal);
    QFETCH(QString, meter_tag);
    QTemporaryDir dir;
    GenericScreen f;
    DeviceIdentity identity;
    identity.universal_revision = hart;
    f.screen->detected_info = identity;
    f.screen->device->universal_revision = hart;
    auto context = std::make_shared<JournalContext>();
    context->journal = std::make_shared<WriteJournal>(dir.filePath("journal.jsonl"));
    context->meter.tag = QStringLiteral("PT-101");
    int renamed = 0;
    // Counts the announcements of a new tag, so a rename told twice, or told when the tag stayed
    // the same, fails the test.
    context->tag_changed = [&renamed] { ++renamed; };
    f.meter.device->journal = context;
    GenericIdentityBlock *block = f.screen->identity_block();
    block->read_device_info();
    settle();
    f.mark();
    for (const QString &edit : edits) {
        const QString field = edit.section(QLatin1Char('='), 0, 0);
        QLineEdit *entry = field == "tag"         ? block->tag_entry()
                           : field == "message"   ? block->message_entry()
                           : field == "long_tag"  ? block->long_tag_entry()
                                                  : block->descriptor_entry();
        // setText would fill a read-only entry as well, so whether a user could type here is
        // checked first.
        QVERIFY(!entry->isReadOnly());
        entry->setText(edit.section(QLatin1Char('='), 1));
    }
    button_of(block, QStringLiteral("💾 Записать"))->click();
    settle();

    const QStringList requests = f.requests();
    // Tells whether the block is to read the identity again. The expected writes alone cannot
    // decide it: a long tag refused for HART 5 sends nothing and is still followed by the read.
    const bool wrote = !sent.isEmpty() || lines.contains(QStringLiteral("↻ Перечитываю «Информация о приборе»…"));
    QCOMPARE(requests.mid(0, sent.size()), sent);
    const QStringList reread = hart == 5 ? QStringList{"13: ", "12: "} : QStringList{"13: ", "12: ", "20: "};
    QCOMPARE(requests.mid(sent.size()), wrote ? reread : QStringList{});
    for (const QString &line : lines)
        QVERIFY2(f.lines().contains(line), qPrintable(f.lines().join('\n')));
    QCOMPARE(journal_lines(dir.filePath("journal.jsonl")), journal);
    QCOMPARE(context->meter.tag, meter_tag);
    QCOMPARE(renamed, meter_tag == "PT-101" ? 0 : 1);
    QCOMPARE(block->tag_entry()->text(), meter_tag);
}

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included after
// it, or the link fails.
QTEST_MAIN(TestGenericScreen)
#include "test_generic_screen.moc"
