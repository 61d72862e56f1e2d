// The journal of changes on disk: records read back whole, an intent without
// its outcome, a line torn by a power cut, rotation, and a journal that
// cannot be written; which records its readers show, the newest kept within
// a bound, and its CSV.
#include "devices/electromag_exp_device.h"
#include "devices/write_outcome.h"
#include "flaky_link.h"
#include "journal/journal_csv.h"
#include "journal/journal_query.h"
#include "journal/journal_reader.h"
#include "journal/write_journal.h"
#include "journal_lines.h"
#include "simulated_meter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gathers the records in the order the reader hands them over; returning true asks for the next
// one. The warnings are taken after the reading, since it is the reading that produces them, and
// they replace what the caller's list held.
QList<JournalRecord> read_all(const QString &path, QStringList *warnings = nullptr)
{
    JournalReader reader(path);
    QList<JournalRecord> records;
    reader.read([&records](const JournalRecord &r) {
        records << r;
        return true;
    });
    if (warnings)
        *warnings = reader.warnings();
    return records;
}

// Adds the bytes as they are, with no line ending of its own, so a caller can leave a line torn. A
// failed QVERIFY in here marks the test as failed but returns only from this helper.
void append_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void records_read_back_whole();
    void outcomes_in_words_data();
    void outcomes_in_words();
    void an_intent_without_outcome_is_unknown();
    void a_drivers_write_is_recorded_as_it_ended_data();
    void a_drivers_write_is_recorded_as_it_ended();
    void a_torn_last_line_is_skipped_once();
    void an_overlong_line_is_skipped();
    void rotation_keeps_every_record();
    void an_unwritable_journal_says_why();
    void records_matched_data();
    void records_matched();
    void device_ids_typed_data();
    void device_ids_typed();
    void the_newest_are_kept_within_the_bound();
    void csv_of_the_records();
    void csv_export_is_whole_or_nothing();
};

void TestJournal::records_read_back_whole()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    // The id is empty when the intent could not be written, and error() then says why. It is also
    // what ties the later outcome line to this intent.
    const std::optional<QString> id = journal.record_intent(range_intent());
    QVERIFY2(id, qPrintable(journal.error()));
    QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));

    const QList<JournalRecord> records = read_all(journal.path());
    QCOMPARE(records.size(), 1);
    const JournalRecord &r = records.first();
    QCOMPARE(r.id, *id);
    // The journal took its own clock reading a moment earlier, so the time is compared with a
    // minute's tolerance and not exactly.
    QVERIFY(qAbs(r.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    // The time is stored in UTC and the local offset beside it, which lets readers show the local
    // time of the place where the change was made.
    QCOMPARE(r.utc_offset_s, QDateTime::currentDateTime().offsetFromUtc());
    QCOMPARE(r.intent.level, QString("сервисный"));
    QCOMPARE(r.intent.engineer, QString("Петров П. П."));
    QCOMPARE(r.intent.port, QString("/dev/ttyUSB0"));
    QCOMPARE(r.intent.meter.family, QString("electromag"));
    QCOMPARE(r.intent.meter.model, QString("Сорвел-А"));
    QCOMPARE(r.intent.meter.device_id, QString("001234"));
    QCOMPARE(r.intent.meter.tag, QString("FT-101"));
    QCOMPARE(r.intent.label, QString("Верхняя граница диапазона"));
    QCOMPARE(old_value_text(r), QString("80 м³/ч"));
    QCOMPARE(r.intent.new_value, QString("100 м³/ч"));
    QCOMPARE(r.intent.command, 35);
    QCOMPARE(outcome_text(r), QString("выполнено"));

    // One line per record, each a JSON object, the time in UTC.
    QFile file(journal.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines, intent and outcome, each ending in a newline, split into three pieces; the empty
    // third one shows that the last line is finished.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("{") && lines[0].contains("\"type\":\"intent\""));
    QVERIFY(lines[0].contains("Z\""));
    QVERIFY(lines[1].contains("\"type\":\"outcome\""));
    QCOMPARE(lines[2], QByteArray());
}

void TestJournal::outcomes_in_words_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    QTest::newRow("done") << int(JournalResult::Done) << QString() << "выполнено";
    // A change made with a warning still counts as done, and the warning follows the word.
    QTest::newRow("done, with a warning") << int(JournalResult::Done)
                                          << "предупреждение: установлено ближайшее допустимое значение (код 8)"
                                          << "выполнено: предупреждение: установлено ближайшее допустимое значение (код 8)";
    QTest::newRow("refused") << int(JournalResult::Refused) << "защита от записи (код 7)"
                             << "отказ: защита от записи (код 7)";
    // Here the stored text is dropped: the words for no reply are fixed.
    QTest::newRow("no reply") << int(JournalResult::NoReply) << "прибор не ответил" << "нет ответа";
    QTest::newRow("cancelled") << int(JournalResult::Cancelled) << QString() << "отменено";
    // The system's own error text is likewise replaced by a fixed phrase saying that the port was
    // lost.
    QTest::newRow("not sent, the port lost") << int(JournalResult::NotSent)
                                             << "Ошибка записи в порт: устройство отключено"
                                             << "не отправлено: порт пропал";
}

void TestJournal::outcomes_in_words()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(QString, words);
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    JournalIntent intent = range_intent();
    // An intent may lack the old value, when it was not read before the write; readers then show a
    // phrase in its place and not an empty field.
    intent.old_value.reset();
    const std::optional<QString> id = journal.record_intent(intent);
    QVERIFY(id);
    // Only the refusal carries a non-zero response code; the code seen in the words comes with the
    // text of the row.
    QVERIFY(journal.record_outcome(*id, {JournalResult(result), result == int(JournalResult::Refused) ? 7 : 0, text}));
    const QList<JournalRecord> records = read_all(journal.path());
    QCOMPARE(records.size(), 1);
    QCOMPARE(outcome_text(records.first()), words);
    // Holds for both Done rows, with and without a warning, and for none of the others.
    QCOMPARE(outcome_done(records.first()), result == int(JournalResult::Done));
    QCOMPARE(old_value_text(records.first()), QString("не прочитано"));
}

void TestJournal::an_intent_without_outcome_is_unknown()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    // This intent never gets an outcome; it must neither hold back the later records for good nor
    // vanish.
    const std::optional<QString> lost = journal.record_intent(range_intent("001234", "1"));
    const std::optional<QString> second = journal.record_intent(range_intent("001234", "2"));
    QVERIFY(lost && second);
    QVERIFY(journal.record_outcome(*second, {JournalResult::Done, std::nullopt, {}}));
    // Many writes later the first can no longer get its outcome: it is handed on in its place.
    for (int i = 0; i < JournalReader::OUTCOME_WINDOW; ++i) {
        const std::optional<QString> id = journal.record_intent(range_intent("001234", QString::number(i + 3)));
        QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));
    }
    QStringList warnings;
    const QList<JournalRecord> records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), JournalReader::OUTCOME_WINDOW + 2);
    // Records come in the order of their intents, not of their outcomes: the first stays first
    // although every other write was finished before it was given up.
    QCOMPARE(records[0].intent.new_value, QString("1"));
    QCOMPARE(outcome_text(records[0]), QString("результат неизвестен"));
    QCOMPARE(records[1].intent.new_value, QString("2"));
    QCOMPARE(outcome_text(records[1]), QString("выполнено"));
    QCOMPARE(records.last().intent.new_value, QString::number(JournalReader::OUTCOME_WINDOW + 2));
    // A missing outcome is not damage to the file, so it raises no warning.
    QCOMPARE(warnings, QStringList());
}

void TestJournal::a_drivers_write_is_recorded_as_it_ended_data()
{
    QTest::addColumn<std::optional<int>>("response_code");
    QTest::addColumn<QList<int>>("silent");   // the exchanges that go out unanswered
    QTest::addColumn<std::optional<int>>("break_at");
    QTest::addColumn<QString>("words");
    // The reason judge_write gives the caller, next to the words the journal shows for the same
    // write; it is empty when the write was taken.
    QTest::addColumn<QString>("judged");
    QTest::newRow("taken") << std::optional<int>() << QList<int>{} << std::optional<int>() << "выполнено" << "";
    QTest::newRow("refused") << std::optional<int>(7) << QList<int>{} << std::optional<int>()
                             << "отказ: защита от записи (код 7)" << "защита от записи (код 7)";
    // The first sending and both repeats go unanswered, so the driver gives up while the port
    // still works.
    QTest::newRow("no reply") << std::optional<int>() << QList<int>{0, 1, 2} << std::optional<int>() << "нет ответа"
                              << "прибор не ответил";
    // Exchange 0 goes out unanswered and the port breaks at exchange 1, the repeat. The meter may
    // have carried out the first sending, so the result can only be called unknown.
    QTest::newRow("port lost once it went out")
        << std::optional<int>() << QList<int>{0} << std::optional<int>(1) << "результат неизвестен"
        << "результат неизвестен — порт пропал после отправки";
    // The port breaks at exchange 0, before anything was sent, so the meter cannot have changed
    // and the journal may say so.
    QTest::newRow("port lost before it went out") << std::optional<int>() << QList<int>{} << std::optional<int>(0)
                                                  << "не отправлено: порт пропал" << "не отправлено: порт пропал";
}

// A driver's write to the meter goes on the journal with what became of it.
void TestJournal::a_drivers_write_is_recorded_as_it_ended()
{
    QFETCH(std::optional<int>, response_code);
    QFETCH(QList<int>, silent);
    QFETCH(std::optional<int>, break_at);
    QFETCH(QString, words);
    QFETCH(QString, judged);
    QTemporaryDir dir;
    SimulatedMeter<ElectromagExpDevice> meter(sim::DeviceKind::Electromag);
    // Only command 34 is refused; the meter answers its other commands as usual.
    if (response_code)
        meter.faults().response_code[34] = quint8(*response_code);
    // Wraps the simulator's link right before the write, so that exchange 0 in the rows is the
    // first sending of the write itself.
    auto flaky = std::make_shared<FlakyLink>(meter.link);
    flaky->silent = std::set<int>(silent.begin(), silent.end());
    flaky->break_at = break_at;
    meter.use_port(flaky);
    auto context = std::make_shared<JournalContext>();
    context->journal = std::make_shared<WriteJournal>(dir.filePath("journal.jsonl"));
    // Once the device holds the context, its write commands put themselves on the journal; the
    // test never calls record_intent.
    meter.device->journal = context;

    const WriteOutcome outcome = judge_write(meter.device->write_command_34(2.0), *meter.device);
    QCOMPARE(outcome.reason, judged);
    const QList<JournalRecord> records = read_all(context->journal->path());
    // One write is one record however many times it was sent: the row without a reply has three
    // exchanges and still a single record.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].intent.command, 34);
    QCOMPARE(outcome_text(records[0]), words);
}

void TestJournal::a_torn_last_line_is_skipped_once()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    const std::optional<QString> id = journal.record_intent(range_intent("001234", "1"));
    QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));
    // The power went while the next intent was half written.
    append_bytes(journal.path(), "{\"type\":\"intent\",\"id\":\"7b1f");
    QStringList warnings;
    QList<JournalRecord> records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), 1);
    QCOMPARE(warnings, QStringList{QStringLiteral("⚠️ Журнал изменений: в %1 пропущено повреждённых строк: 1")
                                       .arg(journal.path())});

    // The next record begins a line of its own and reads back.
    const std::optional<QString> next = journal.record_intent(range_intent("001234", "2"));
    QVERIFY(journal.record_outcome(*next, {JournalResult::NoReply, std::nullopt, "прибор не ответил"}));
    records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].intent.new_value, QString("2"));
    QCOMPARE(outcome_text(records[1]), QString("нет ответа"));
    // Still one damaged line: the torn one stays in the file and is reported at each reading, but
    // the records after it add nothing.
    QCOMPARE(warnings.size(), 1);
}

// A line longer than any record (garbage written over the file) is one
// damaged line; the records on both sides of it read back.
void TestJournal::an_overlong_line_is_skipped()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    const std::optional<QString> first = journal.record_intent(range_intent("001234", "1"));
    QVERIFY(journal.record_outcome(*first, {JournalResult::Done, std::nullopt, {}}));
    // 204800 bytes without a break, then a newline, so that the next intent starts on a clean
    // line. However the reader takes in such a line, it must count it once.
    append_bytes(journal.path(), QByteArray(200 * 1024, 'x') + '\n');
    const std::optional<QString> second = journal.record_intent(range_intent("001234", "2"));
    QVERIFY(journal.record_outcome(*second, {JournalResult::Done, std::nullopt, {}}));
    QStringList warnings;
    const QList<JournalRecord> records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].intent.new_value, QString("2"));
    QVERIFY(outcome_done(records[1]));
    QCOMPARE(warnings, QStringList{QStringLiteral("⚠️ Журнал изменений: в %1 пропущено повреждённых строк: 1")
                                       .arg(journal.path())});
}

void TestJournal::rotation_keeps_every_record()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    // Far below what 12 intents and 12 outcomes take, so the journal is split several times within
    // the loop.
    journal.rotate_at = 1000;   // a few records a file
    QStringList written;
    for (int i = 0; i < 12; ++i) {
        const std::optional<QString> id = journal.record_intent(range_intent("001234", QString::number(i)));
        QVERIFY2(id, qPrintable(journal.error()));
        QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));
        written << QString::number(i);
    }
    // Without this check the test would also pass if no rotation took place.
    QVERIFY(journal_files(journal.path()).size() > 1);
    QStringList read;
    for (const JournalRecord &r : read_all(journal.path())) {
        read << r.intent.new_value;
        // An intent and its outcome may land in different files; the reader has to join them
        // across the boundary, or the record would show as unknown.
        QVERIFY(outcome_done(r));
    }
    // The files are read from the oldest to the newest, so the values come back as 0 to 11 in
    // order.
    QCOMPARE(read, written);
}

void TestJournal::an_unwritable_journal_says_why()
{
    QTemporaryDir dir;
    // A plain file stands where the journal's folder should be, so the folder can be neither used
    // nor created. Unlike a folder without write permission, this stops an administrator's account
    // as well.
    QFile blocker(dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WriteJournal journal(dir.filePath("not-a-folder/journal.jsonl"));
    // The failure shows already at the intent, which is recorded before the write is sent, so a
    // caller can still hold the write back.
    QVERIFY(!journal.record_intent(range_intent()));
    QVERIFY2(journal.error().contains("not-a-folder"), qPrintable(journal.error()));
}

namespace {

// A journal of four records, oldest first: two meters, two days (at +03:00
// the second record's local day is the 14th though its UTC day is the 13th),
// a refusal and an outcome that never came; a torn line at the end.
void write_four_records(const QString &path)
{
    // 09:00 UTC is 12:00 at +03:00, so this record falls on the 13th by either clock.
    const QDateTime day_13 = QDateTime(QDate(2026, 3, 13), QTime(9, 0), Qt::UTC);
    QVERIFY(append_record(path, day_13, 3 * 3600, range_intent("001234", "100 м³/ч"), done_outcome()));
    // 13 h 30 min later it is 22:30 UTC on the 13th, which is 01:30 on the 14th at +03:00. The
    // date filters below turn on this record.
    QVERIFY(append_record(path, day_13.addSecs(13 * 3600 + 1800), 3 * 3600, range_intent("0A12F3", "50 м³/ч"),
                          refused_outcome()));
    JournalIntent never_read = range_intent("001234", "120 м³/ч");
    never_read.old_value.reset();
    // No outcome line is written for this one, so it reads as unknown; it also lacks the old
    // value, which gives the text search two phrases to find.
    QVERIFY(append_record(path, day_13.addDays(1), 3 * 3600, never_read, std::nullopt));
    // The same meter as in the second record, with its id in lower case, for the search in either
    // case.
    QVERIFY(append_record(path, day_13.addDays(2), 3 * 3600, range_intent("0a12f3", "60 м³/ч"), done_outcome()));
    append_bytes(path, "{\"type\":\"intent\",\"id\":\"7b");
}

QStringList new_values(const QList<JournalRecord> &records)
{
    QStringList values;
    for (const JournalRecord &r : records)
        values << r.intent.new_value;
    return values;
}

} // namespace

void TestJournal::records_matched_data()
{
    QTest::addColumn<QString>("device_id");
    QTest::addColumn<QDate>("since");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");   // the new values, newest first
    // A default QDate is invalid and stands for no limit in the rows; the test turns it into an
    // unset field of the query.
    const QDate none;
    QTest::newRow("every record") << "" << none << none << "" << QStringList{"60 м³/ч", "120 м³/ч", "50 м³/ч", "100 м³/ч"};
    QTest::newRow("one meter") << "001234" << none << none << "" << QStringList{"120 м³/ч", "100 м³/ч"};
    QTest::newRow("the id in either case") << "0A12F3" << none << none << "" << QStringList{"60 м³/ч", "50 м³/ч"};
    // The 01:30 record counts as the 14th although it was stored as 22:30 UTC on the 13th; by UTC
    // days the 50 м³/ч row would be missing here.
    QTest::newRow("since a local day") << "" << QDate(2026, 3, 14) << none << ""
                                       << QStringList{"60 м³/ч", "120 м³/ч", "50 м³/ч"};
    // The last day is included whole, by local time: 12:00 on the 13th is in and 01:30 on the 14th
    // is out.
    QTest::newRow("up to a local day") << "" << none << QDate(2026, 3, 13) << "" << QStringList{"100 м³/ч"};
    QTest::newRow("one day, one meter") << "001234" << QDate(2026, 3, 14) << QDate(2026, 3, 14) << ""
                                        << QStringList{"120 м³/ч"};
    // The search goes over the words shown to the user, so it finds the refusal by its Russian
    // word in either case, not by the name of the result in the file.
    QTest::newRow("text of the outcome, any case") << "" << none << none << "ОТКАЗ" << QStringList{"50 м³/ч"};
    QTest::newRow("text of an unknown outcome") << "" << none << none << "неизвестен" << QStringList{"120 м³/ч"};
    QTest::newRow("text of a value never read") << "" << none << none << "не прочитано" << QStringList{"120 м³/ч"};
    // The time is searched as it is displayed, in local time; in UTC this record would begin
    // 2026-03-13T22:30.
    QTest::newRow("text of the local time") << "" << none << none << "2026-03-14T01:30" << QStringList{"50 м³/ч"};
    QTest::newRow("text nowhere") << "" << none << none << "FT-999" << QStringList{};
}

// Which records the readers show; the torn last line is skipped with its warning.
void TestJournal::records_matched()
{
    QFETCH(QString, device_id);
    QFETCH(QDate, since);
    QFETCH(QDate, until);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    write_four_records(path);
    JournalQuery query;
    query.device_id = device_id;
    if (since.isValid())
        query.since = since;
    if (until.isValid())
        query.until = until;
    query.text = text;
    // The bound of 100 is well above the four records, so nothing is cut off and the count of
    // matches equals what is shown.
    const JournalSelection selection = newest_matching(path, query, 100);
    QCOMPARE(new_values(selection.newest_first), shown);
    QCOMPARE(selection.matched, shown.size());
    // A torn line does not make the reading a failure: it is passed over with a warning, and the
    // journal still counts as read.
    QVERIFY(selection.read);
    QCOMPARE(selection.warnings,
             QStringList{QStringLiteral("⚠️ Журнал изменений: в %1 пропущено повреждённых строк: 1").arg(path)});
}

void TestJournal::device_ids_typed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("id");   // empty: refused
    QTest::newRow("six digits") << "0A12F3" << "0A12F3";
    QTest::newRow("lower case") << "0a12f3" << "0A12F3";
    // Shorter ids are filled with zeros to six digits, so 1234 finds the meter stored as 001234.
    QTest::newRow("zeros in front left out") << "1234" << "001234";
    // A seventh digit is refused and not cut off, since cutting would search for another meter.
    QTest::newRow("seven digits") << "1234567" << "";
    QTest::newRow("not hexadecimal") << "12G4" << "";
    QTest::newRow("empty") << "" << "";
    // A sign is refused although a number parser would accept it; the id has to consist of
    // hexadecimal digits only.
    QTest::newRow("a sign") << "-12" << "";
}

void TestJournal::device_ids_typed()
{
    QFETCH(QString, typed);
    QFETCH(QString, id);
    // A refused id comes back as no value, which value_or turns into the empty string used by the
    // rows.
    QCOMPARE(journal_device_id(typed).value_or(QString()), id);
}

// More records match than are kept: the newest are, newest first, and the count is of all.
void TestJournal::the_newest_are_kept_within_the_bound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    const QDateTime start = QDateTime(QDate(2026, 3, 13), QTime(9, 0), Qt::UTC);
    // One second apart and numbered 0 to 24, so the value tells a record's place in the journal.
    for (int i = 0; i < 25; ++i)
        QVERIFY(append_record(path, start.addSecs(i), 0, range_intent("001234", QString::number(i)), done_outcome()));
    const JournalSelection selection = newest_matching(path, {}, 10);
    // Matching goes on after the ten places are filled: the older records are let go but still
    // counted, so a reader can say 10 of 25.
    QCOMPARE(selection.matched, 25);
    QCOMPARE(new_values(selection.newest_first),
             (QStringList{"24", "23", "22", "21", "20", "19", "18", "17", "16", "15"}));

    // A reading told to stop ends where it is.
    int asked = 0;
    // The function answers no three times and yes at the fourth call, which ends the reading with
    // three records counted.
    const JournalSelection stopped = newest_matching(path, {}, 10, [&asked] { return ++asked > 3; });
    QCOMPARE(stopped.matched, 3);
}

// The heading and the rows: the local time with its offset, ';' between
// fields, a field holding one quoted, the outcome in words.
void TestJournal::csv_of_the_records()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    write_four_records(path);
    QList<JournalRecord> records;
    JournalReader(path).read([&records](const JournalRecord &r) {
        records << r;
        return true;
    });
    // The torn fifth line is not handed to the callback, so only the four whole records arrive.
    QCOMPARE(records.size(), 4);
    QCOMPARE(journal_csv_heading(),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("Время;Уровень доступа;Инженер;Порт;Семейство;Модель;ID прибора;Тег;"
                                                        "Адрес опроса;Операция;Параметр;Старое значение;"
                                                        "Новое значение;Команда;Результат\r\n")
                                                 .toUtf8());
    // Stored as 22:30 UTC on the 13th, the time is written as 01:30 on the 14th with its offset,
    // so a reader of the CSV can get back to UTC.
    QCOMPARE(QString::fromUtf8(journal_csv_row(records[1])),
             QStringLiteral("2026-03-14T01:30:00.000+03:00;сервисный;Петров П. П.;/dev/ttyUSB0;electromag;Сорвел-А;0A12F3;FT-101;0;"
                            "Запись;Верхняя граница диапазона;80 м³/ч;50 м³/ч;35;отказ: защита от записи (код 7)\r\n"));
    // Counted from zero, field 11 is the old value and field 14 the outcome. The outcome is the
    // last field, so its section also holds the line ending.
    QCOMPARE(QString::fromUtf8(journal_csv_row(records[2])).section(';', 11, 11), QString("не прочитано"));
    QCOMPARE(QString::fromUtf8(journal_csv_row(records[2])).section(';', 14), QString("результат неизвестен\r\n"));
    // A plain split on ';' cuts the quoted label in two, so it takes up sections 10 and 11 where
    // an ordinary label takes only section 10.
    records[0].intent.label = "Тег; дескриптор";
    QCOMPARE(QString::fromUtf8(journal_csv_row(records[0])).section(';', 10, 11),
             QString("\"Тег; дескриптор\""));
}

// The export writes every record that matches, oldest first; a journal it
// cannot read leaves the file that stood there.
void TestJournal::csv_export_is_whole_or_nothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    write_four_records(path);
    const QString csv = dir.filePath("journal.csv");
    JournalQuery query;
    query.device_id = "0A12F3";
    const JournalExport exported = export_journal_csv(path, query, csv);
    QVERIFY2(exported.saved, qPrintable(exported.error));
    // Both records of this meter match, though one has its id in lower case; the query is the same
    // kind the readers use.
    QCOMPARE(exported.records, 2);
    // The torn line is reported but does not stop the export.
    QCOMPARE(exported.warnings.size(), 1);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The heading, two rows and the empty piece after the last newline.
    QCOMPARE(lines.size(), 4);
    // The 50 м³/ч record is the older one, so it comes first, the reverse of the order
    // newest_matching gives.
    QVERIFY(lines[1].contains(";50 м³/ч;"));
    QVERIFY(lines[2].contains(";60 м³/ч;"));
    file.close();

    // A journal that cannot be opened (a folder where its file should be): not read whole.
    const QString unreadable = dir.filePath("folder.jsonl");
    // Opening a folder as a file fails on every account, so the journal exists by name but cannot
    // be read.
    QVERIFY(QDir(dir.path()).mkdir("folder.jsonl"));
    // Exports to the same CSV as before, so that the file left by the first export is what a
    // failure would destroy.
    const JournalExport failed = export_journal_csv(unreadable, {}, csv);
    QVERIFY(!failed.saved);
    QCOMPARE(failed.error, QString("журнал изменений прочитан не полностью"));
    QVERIFY(failed.warnings.value(0).startsWith("⚠️ Журнал изменений: не удалось открыть " + unreadable));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The heading and two rows of the first export are still there, so the failed one neither
    // emptied nor replaced the file.
    QCOMPARE(file.readAll().count('\n'), 3);
}

QTEST_MAIN(TestJournal)
#include "test_journal.moc"
