// The service screen of another maker's HART device writes its range, unit,
// damping and transfer function: only what the user changed goes out (the
// simulator's record of requests proves it), each write is judged from its
// reply and journaled, and the fields then show what the device holds.
#include "guis/choice_box.h"
#include "guis/generic_gui.h"
#include "guis/generic_range_block.h"
#include "journal/journal_reader.h"
#include "screen_fixture.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

using GenericScreen = ScreenFixture<GenericExpReaderFrame, GenericDevice>;

// Puts "field=text" into the range block as a user would: typed into an
// entry, picked from a drop-down.
void edit_range(GenericRangeBlock *block, const QString &edit)
{
    const QString field = edit.section(QLatin1Char('='), 0, 0);
    const QString text = edit.section(QLatin1Char('='), 1);
    if (field == "unit" || field == "transfer") {
        ChoiceBox *box = field == "unit" ? block->unit_box() : block->transfer_box();
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(edit));
        box->setCurrentIndex(index);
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
    RangeBench()
    {
        auto context = std::make_shared<JournalContext>();
        context->journal = std::make_shared<WriteJournal>(dir.filePath("journal.jsonl"));
        f.meter.device->journal = context;
        f.screen->range_block()->read_range();
        f.mark();
    }
    GenericRangeBlock *block() const { return f.screen->range_block(); }
    QStringList journal() const { return journal_lines(dir.filePath("journal.jsonl")); }

    QTemporaryDir dir;
    GenericScreen f;
};

} // namespace

class TestGenericScreen : public QObject {
    Q_OBJECT
private slots:
    void the_user_level_only_reads();
    void range_writes_send_what_changed_data();
    void range_writes_send_what_changed();
    void refused_before_sending_data();
    void refused_before_sending();
    void a_write_protected_device_refuses();
};

// The user screen shows the same fields and writes none of them.
void TestGenericScreen::the_user_level_only_reads()
{
    SimulatedMeter<GenericDevice> meter(sim::DeviceKind::Generic);
    GenericReaderFrame screen(nullptr, meter.device);
    GenericRangeBlock *block = screen.range_block();
    block->read_range();
    QCOMPARE(block->upper_entry()->text(), QStringLiteral("1000"));
    QCOMPARE(block->unit_box()->text(), QStringLiteral("кПа"));
    QVERIFY(!button_of(block, QStringLiteral("💾 Записать")));
    QVERIFY(block->upper_entry()->isReadOnly());
    QVERIFY(block->lower_entry()->isReadOnly());
    QVERIFY(!block->unit_box()->isEnabled());
    QVERIFY(!block->transfer_box()->isEnabled());

    GenericScreen service;
    QVERIFY(button_of(service.screen->range_block(), QStringLiteral("💾 Записать")));
    QVERIFY(!service.screen->range_block()->upper_entry()->isReadOnly());
}

void TestGenericScreen::range_writes_send_what_changed_data()
{
    QTest::addColumn<QStringList>("edits");      // "field=text", in order
    QTest::addColumn<QStringList>("sent");       // the writes, before the read of command 15 again
    QTest::addColumn<QStringList>("at_wait");    // what had been sent at the pause after a new unit
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QStringList>("shown");      // lower, upper, unit, damping, transfer after the write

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
    QTest::newRow("another unit and its range")
        << QStringList{"unit=бар", "upper=10"} << QStringList{"44: 07", "35: 07 41 20 00 00 00 00 00 00"}
        << QStringList{"44: 07"} << "✅ Диапазон записан: 0 … 10 бар"
        << QStringList{"Диапазон: 0 … 1000 кПа → 0 … 10 бар (44) — выполнено",
                       "Диапазон: 0 … 1000 кПа → 0 … 10 бар (35) — выполнено"}
        << QStringList{"0", "10", "бар", "0.5", "линейная"};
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
    QTest::newRow("range, damping and transfer function")
        << QStringList{"upper=250", "damping=0.5", "damping=1,5", "transfer=квадратный корень"}
        << QStringList{"35: 0c 43 7a 00 00 00 00 00 00", "34: 3f c0 00 00", "47: 01"} << QStringList{}
        << "✅ Передаточная функция записана: «квадратный корень»"
        << QStringList{"Диапазон: 0 … 1000 кПа → 0 … 250 кПа (35) — выполнено",
                       "Демпфирование: 0.5 с → 1.5 с (34) — выполнено",
                       "Передаточная функция: линейная → квадратный корень (47) — выполнено"}
        << QStringList{"0", "250", "кПа", "1.5", "квадратный корень"};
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
    QTest::newRow("lower above upper") << QStringList{"lower=2000"}
                                       << "❌ Некорректное значение диапазона: нижняя граница «2000» не меньше "
                                          "верхней «1000»";
    QTest::newRow("upper no number") << QStringList{"upper=1.0.0"}
                                     << "❌ Некорректное значение диапазона: «1.0.0» — не число";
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
    QCOMPARE(bench.f.requests(), QStringList{});
    QCOMPARE(bench.f.lines(), QStringList{line});
    QCOMPARE(bench.journal(), QStringList{});
}

// The device answers 7: the write is told and journaled as refused, and the
// fields show the range it kept.
void TestGenericScreen::a_write_protected_device_refuses()
{
    RangeBench bench;
    bench.f.meter.state().write_protect = true;
    edit_range(bench.block(), "upper=1500");
    edit_range(bench.block(), "transfer=квадратный корень");
    bench.block()->write_range();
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

QTEST_MAIN(TestGenericScreen)
#include "test_generic_screen.moc"
