// The journal of changes in the window: «Журнал изменений…» of the access row
// opens it on the meter chosen, newest record first, the failures marked by a
// sign and a colour; the meter, date and text filters; the export's file.
#include "app/window_journal.h"
#include "guis/journal_window.h"
#include "guis/log_pane.h"
#include "journal_lines.h"
#include "window_fixture.h"

#include <QDateEdit>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString cell(const JournalWindow &window, int row, int column)
{
    return window.table()->model()->index(row, column).data().toString();
}

// The column of a heading.
int column_of(const QString &heading)
{
    return int(journal_field_names().indexOf(heading));
}

// The rows shown, top to bottom, each as "{label}: {new value}".
QStringList shown_values(const JournalWindow &window)
{
    QStringList values;
    for (int row = 0; row < window.table()->model()->rowCount(); ++row)
        values << cell(window, row, column_of("Параметр")) + ": " + cell(window, row, column_of("Новое значение"));
    return values;
}

const QString UNKNOWN = QStringLiteral("Верхняя граница диапазона: 120 м³/ч");
const QString OTHER_METER = QStringLiteral("Верхняя граница диапазона: другой прибор");
const QString COMMAND_44 = QStringLiteral("команда 44: 13");

// The window on one electromagnetic meter after two writes through it, one
// done and one refused, and two records written beside: a write to another
// meter, and the newest, whose outcome never came.
struct JournalBench {
    WindowFixture f;
    QString device_id;

    JournalBench()
    {
        f.plug("COM1", sim::DeviceKind::Electromag, 1);
        f.open_screen("COM1", false);
        device_id = journal_meter_choices(f.window->devices).value(0).device_id;
        const std::shared_ptr<BaseDevice> driver = f.screen(0)->driver;
        driver->write_command_44(19);   // m³/h
        f.instruments["COM1"]->state().write_protect = true;
        driver->write_command_44(19);   // m³/h
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const int offset = QDateTime::currentDateTime().offsetFromUtc();
        append_record(f.journal->path(), now, offset, range_intent("0000FF", "другой прибор"), done_outcome());
        append_record(f.journal->path(), now, offset, range_intent(device_id, "120 м³/ч"), std::nullopt);
    }
};

bool wait_read(JournalWindow *window)
{
    return QTest::qWaitFor([window] { return !window->busy(); }, 10000);
}

} // namespace

class TestJournalWindow : public QObject {
    Q_OBJECT
private slots:
    void opens_on_the_chosen_meter_newest_first();
    void filters_data();
    void filters();
    void export_writes_every_match();
    void damaged_lines_are_said();
    void the_newest_ten_thousand_are_shown();
};

void TestJournalWindow::opens_on_the_chosen_meter_newest_first()
{
    JournalBench bench;
    JournalWindow *window = bench.f.open_journal();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QCOMPARE(window->meter_box()->currentData().toString(), bench.device_id);
    QCOMPARE(window->summary()->text(), QString("Записей: 3"));
    QCOMPARE(shown_values(*window), (QStringList{UNKNOWN, COMMAND_44, COMMAND_44}));
    const int outcome = column_of("Результат");
    QCOMPARE(cell(*window, 0, outcome), QString("⚠️ результат неизвестен"));
    QCOMPARE(cell(*window, 1, outcome), QString("❌ отказ: защита от записи (код 7)"));
    QCOMPARE(cell(*window, 2, outcome), QString("выполнено"));
    QCOMPARE(cell(*window, 2, column_of("Команда")), QString("44"));
    QCOMPARE(cell(*window, 2, column_of("Уровень доступа")), QString("пользователь"));
    QCOMPARE(cell(*window, 2, column_of("Порт")), QString("COM1"));
    // A colour besides the sign: the refusal and the unknown outcome differ from a done write and from each other.
    const auto background = [window](int row) {
        return window->table()->model()->index(row, 0).data(Qt::BackgroundRole);
    };
    QVERIFY(!background(2).isValid());
    QVERIFY(background(0).isValid() && background(1).isValid());
    QVERIFY(background(0) != background(1));
    QVERIFY(!window->table()->accessibleName().isEmpty());
}

void TestJournalWindow::filters_data()
{
    QTest::addColumn<bool>("all_meters");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("days_from_today");   // the "from" date; 1: tomorrow, no record yet
    QTest::addColumn<QStringList>("values");
    QTest::newRow("every meter") << true << "" << 0 << QStringList{UNKNOWN, OTHER_METER, COMMAND_44, COMMAND_44};
    QTest::newRow("a text, any case") << false << "ОТКАЗ" << 0 << QStringList{COMMAND_44};
    QTest::newRow("a text in another meter's record") << true << "0000ff" << 0 << QStringList{OTHER_METER};
    QTest::newRow("from tomorrow") << true << "" << 1 << QStringList{};
}

void TestJournalWindow::filters()
{
    QFETCH(bool, all_meters);
    QFETCH(QString, text);
    QFETCH(int, days_from_today);
    QFETCH(QStringList, values);
    JournalBench bench;
    JournalWindow *window = bench.f.open_journal();
    QVERIFY(window);
    if (all_meters)
        window->meter_box()->setCurrentText("Все приборы");
    window->text_edit()->setText(text);
    window->from_edit()->setDate(QDate::currentDate().addDays(days_from_today));
    window->to_edit()->setDate(QDate::currentDate().addDays(days_from_today));
    QTRY_COMPARE(shown_values(*window), values);
    QVERIFY(wait_read(window));
    QCOMPARE(shown_values(*window), values);
    QCOMPARE(window->summary()->text(),
             values.isEmpty() ? QString("Записей нет") : QString("Записей: %1").arg(values.size()));
}

// Every record that matches, oldest first, in the file chosen; the log says so.
void TestJournalWindow::export_writes_every_match()
{
    JournalBench bench;
    JournalWindow *window = bench.f.open_journal();
    QVERIFY(window);
    QTemporaryDir dir;
    const QString csv = dir.filePath("journal.csv");
    QString proposed;
    window->ask_csv_path = [&](const QString &name) {
        proposed = name;
        return std::optional<QString>(csv);
    };
    window->export_button()->click();
    QVERIFY(wait_read(window));
    QVERIFY(proposed.startsWith("journal_") && proposed.endsWith(".csv"));
    QCOMPARE(window->log()->toPlainText(), "✅ Журнал изменений сохранён в " + csv + ", записей: 3");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBFВремя;Уровень доступа;"));
    QVERIFY(lines[1].endsWith(";44;выполнено\r"));
    QVERIFY(lines[2].endsWith(";44;отказ: защита от записи (код 7)\r"));
    QVERIFY(lines[3].contains(";120 м³/ч;35;результат неизвестен\r"));
    QVERIFY(lines[1].contains(";" + bench.device_id.toUtf8() + ";"));
}

void TestJournalWindow::damaged_lines_are_said()
{
    JournalBench bench;
    QFile file(bench.f.journal->path());
    QVERIFY(file.open(QIODevice::Append));
    file.write("{\"type\":\"intent\",");
    file.close();
    JournalWindow *window = bench.f.open_journal();
    QVERIFY(window);
    const QString said = "⚠️ Журнал изменений: в " + bench.f.journal->path() + " пропущено повреждённых строк: 1";
    QCOMPARE(window->log()->toPlainText(), said);
    QCOMPARE(shown_values(*window).size(), 3);
    // Read again for another filter: the same damage is not said again.
    window->meter_box()->setCurrentText("Все приборы");
    QTRY_COMPARE(shown_values(*window).size(), 4);
    QVERIFY(wait_read(window));
    QCOMPARE(window->log()->toPlainText(), said);
}

// More records than the table holds: the newest, and how many matched.
void TestJournalWindow::the_newest_ten_thousand_are_shown()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-20000);
    const int written = JournalWindow::SHOWN_AT_MOST + 5;
    for (int i = 0; i < written; ++i)
        QVERIFY(append_record(path, start.addSecs(i), 0, range_intent("001234", QString::number(i)), done_outcome()));
    JournalWindow window(path, {}, {});
    QVERIFY(wait_read(&window));
    QCOMPARE(window.summary()->text(), QString("Показаны последние 10000 записей из 10005"));
    QCOMPARE(window.table()->model()->rowCount(), JournalWindow::SHOWN_AT_MOST);
    const int value = column_of("Новое значение");
    QCOMPARE(cell(window, 0, value), QString::number(written - 1));
    QCOMPARE(cell(window, JournalWindow::SHOWN_AT_MOST - 1, value), QString("5"));
}

QTEST_MAIN(TestJournalWindow)
#include "test_journal_window.moc"
