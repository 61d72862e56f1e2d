// The journal of changes without a window: `tarvolen --journal` run as a
// user runs it, on a journal in the program's data folder.
#include "journal_lines.h"
#include "program_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The program's journal under the data folder `home` (its XDG_DATA_HOME).
QString journal_in(const QTemporaryDir &home)
{
    return home.filePath("Tarvolen/tarvolen/journal.jsonl");
}

// Three records, oldest first: done on one meter; refused on another the
// next local day (at +03:00, though the same day in UTC); one whose outcome
// never came, two days later. Then a line torn by a power cut.
void write_three_records(const QString &path)
{
    const QDateTime day_13 = QDateTime(QDate(2026, 3, 13), QTime(9, 0), Qt::UTC);
    QVERIFY(append_record(path, day_13, 3 * 3600, range_intent("001234", "100 м³/ч"), done_outcome()));
    JournalIntent tag = range_intent("0A12F3", "FT-202");
    tag.label = "Тег";
    tag.old_value.reset();
    tag.meter.tag.clear();
    tag.engineer.clear();
    tag.command = 18;
    QVERIFY(append_record(path, day_13.addSecs(13 * 3600 + 1800), 3 * 3600, tag, refused_outcome()));
    QVERIFY(append_record(path, day_13.addDays(2), 3 * 3600, range_intent("001234", "120 м³/ч"), std::nullopt));
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("{\"type\":\"outcome\",\"id\":");
}

const QString DONE_LINE = QStringLiteral(
    "2026-03-13T12:00:00.000+03:00 | сервисный | инженер Петров П. П. | /dev/ttyUSB0 | Сорвел-А ID 001234, тег FT-101, адрес 0 | Запись | "
    "Верхняя граница диапазона: 80 м³/ч → 100 м³/ч | команда 35 | выполнено");
const QString REFUSED_LINE = QStringLiteral(
    "2026-03-14T01:30:00.000+03:00 | сервисный | инженер — | /dev/ttyUSB0 | Сорвел-А ID 0A12F3, тег —, адрес 0 | Запись | "
    "Тег: не прочитано → FT-202 | команда 18 | ❌ отказ: защита от записи (код 7)");
const QString UNKNOWN_LINE = QStringLiteral(
    "2026-03-15T12:00:00.000+03:00 | сервисный | инженер Петров П. П. | /dev/ttyUSB0 | Сорвел-А ID 001234, тег FT-101, адрес 0 | Запись | "
    "Верхняя граница диапазона: 80 м³/ч → 120 м³/ч | команда 35 | ⚠️ результат неизвестен");

} // namespace

class TestHeadlessJournal : public QObject {
    Q_OBJECT
private slots:
    void records_printed_data();
    void records_printed();
    void records_to_csv();
    void usage_errors_data();
    void usage_errors();
    void no_journal_yet_is_no_record();
    void an_unreadable_journal_fails();
};

void TestHeadlessJournal::records_printed_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("every record, oldest first") << QStringList{} << QStringList{DONE_LINE, REFUSED_LINE, UNKNOWN_LINE};
    QTest::newRow("since the local day") << QStringList{"--since", "2026-03-14"} << QStringList{REFUSED_LINE, UNKNOWN_LINE};
    QTest::newRow("one meter, its id typed short") << QStringList{"--device-id", "1234"}
                                                   << QStringList{DONE_LINE, UNKNOWN_LINE};
    QTest::newRow("one meter since a day") << QStringList{"--device-id", "0a12f3", "--since", "2026-03-15"}
                                           << QStringList{};
}

// One line per record on standard output; the torn line is one warning on standard error.
void TestHeadlessJournal::records_printed()
{
    QFETCH(QStringList, filters);
    QFETCH(QStringList, lines);
    QTemporaryDir home;
    write_three_records(journal_in(home));
    const Run run = run_program(QStringList{"--journal"} + filters, {}, {}, home.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, lines);
    QCOMPARE(run.err, QStringList{"tarvolen: ⚠️ Журнал изменений: в " + journal_in(home)
                                  + " пропущено повреждённых строк: 1"});
}

void TestHeadlessJournal::records_to_csv()
{
    QTemporaryDir home;
    write_three_records(journal_in(home));
    const QString csv = home.filePath("journal.csv");
    const Run run = run_program({"--journal", "--since", "2026-03-14", "--csv", csv}, {}, {}, home.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, QStringList{"✅ Записей в " + csv + ": 2"});
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             "\xEF\xBB\xBF"
                 + QStringLiteral("Время;Уровень доступа;Инженер;Порт;Семейство;Модель;ID прибора;Тег;Адрес опроса;Операция;"
                            "Параметр;Старое значение;Новое значение;Команда;Результат\r\n"
                            "2026-03-14T01:30:00.000+03:00;сервисный;;/dev/ttyUSB0;electromag;Сорвел-А;0A12F3;;0;Запись;"
                            "Тег;не прочитано;FT-202;18;отказ: защита от записи (код 7)\r\n"
                            "2026-03-15T12:00:00.000+03:00;сервисный;Петров П. П.;/dev/ttyUSB0;electromag;Сорвел-А;001234;FT-101;0;"
                            "Запись;Верхняя граница диапазона;80 м³/ч;120 м³/ч;35;результат неизвестен\r\n")
                       .toUtf8());
}

void TestHeadlessJournal::usage_errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("a date in another form") << QStringList{"--since", "14.03.2026"}
                                            << "tarvolen: --since: дата в виде ГГГГ-ММ-ДД, например 2026-03-14 (см. --help)";
    QTest::newRow("no such day") << QStringList{"--since", "2026-02-30"}
                                 << "tarvolen: --since: дата в виде ГГГГ-ММ-ДД, например 2026-03-14 (см. --help)";
    QTest::newRow("an id too long") << QStringList{"--device-id", "1234567"}
                                    << "tarvolen: --device-id: от одной до шести шестнадцатеричных цифр, например "
                                       "0A12F3 (см. --help)";
    QTest::newRow("an id not hexadecimal") << QStringList{"--device-id", "12G4"}
                                           << "tarvolen: --device-id: от одной до шести шестнадцатеричных цифр, "
                                              "например 0A12F3 (см. --help)";
    QTest::newRow("a CSV with no folder") << QStringList{"--csv", "/nonexistent-folder/j.csv"}
                                          << "tarvolen: --csv: папки для отчёта нет: /nonexistent-folder";
}

// A wrong value is status 2 with its reason, and nothing is printed or written.
void TestHeadlessJournal::usage_errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QTemporaryDir home;
    write_three_records(journal_in(home));
    const Run run = run_program(QStringList{"--journal"} + arguments, {}, {}, home.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out, QStringList());
    QCOMPARE(run.err, QStringList{error});
}

void TestHeadlessJournal::no_journal_yet_is_no_record()
{
    QTemporaryDir home;
    const Run run = run_program({"--journal"}, {}, {}, home.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, QStringList());
    QCOMPARE(run.err, QStringList());
}

// A folder where the journal's file should be: status 1, with why.
void TestHeadlessJournal::an_unreadable_journal_fails()
{
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(journal_in(home)));
    const Run run = run_program({"--journal"}, {}, {}, home.path());
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err.size(), 2);
    QVERIFY2(run.err[0].startsWith("tarvolen: ⚠️ Журнал изменений: не удалось открыть " + journal_in(home)),
             qPrintable(run.err.join('\n')));
    QCOMPARE(run.err[1], "tarvolen: журнал изменений " + journal_in(home) + " прочитан не полностью");
}

QTEST_MAIN(TestHeadlessJournal)
#include "test_headless_journal.moc"
