// The journal of changes on disk: records read back whole, an intent without
// its outcome, a line torn by a power cut, rotation, and a journal that
// cannot be written.
#include "journal/journal_reader.h"
#include "journal/write_journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

JournalIntent range_write(const QString &new_value = QStringLiteral("100 м³/ч"))
{
    JournalIntent i;
    i.level = QStringLiteral("сервисный");
    i.port = QStringLiteral("/dev/ttyUSB0");
    i.meter = {QStringLiteral("electromag"), QStringLiteral("Сорвел-А"), QStringLiteral("001234"),
               QStringLiteral("FT-101"), 0};
    i.operation = QStringLiteral("Запись");
    i.label = QStringLiteral("Верхняя граница диапазона");
    i.old_value = QStringLiteral("80 м³/ч");
    i.new_value = new_value;
    i.command = 35;
    return i;
}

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
    void a_torn_last_line_is_skipped_once();
    void rotation_keeps_every_record();
    void an_unwritable_journal_says_why();
};

void TestJournal::records_read_back_whole()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    const std::optional<QString> id = journal.record_intent(range_write());
    QVERIFY2(id, qPrintable(journal.error()));
    QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));

    const QList<JournalRecord> records = read_all(journal.path());
    QCOMPARE(records.size(), 1);
    const JournalRecord &r = records.first();
    QCOMPARE(r.id, *id);
    QVERIFY(qAbs(r.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QCOMPARE(r.utc_offset_s, QDateTime::currentDateTime().offsetFromUtc());
    QCOMPARE(r.intent.level, QString("сервисный"));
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
    QTest::newRow("done, with a warning") << int(JournalResult::Done)
                                          << "предупреждение: установлено ближайшее допустимое значение (код 8)"
                                          << "выполнено: предупреждение: установлено ближайшее допустимое значение (код 8)";
    QTest::newRow("refused") << int(JournalResult::Refused) << "защита от записи (код 7)"
                             << "отказ: защита от записи (код 7)";
    QTest::newRow("no reply") << int(JournalResult::NoReply) << "прибор не ответил" << "нет ответа";
    QTest::newRow("cancelled") << int(JournalResult::Cancelled) << QString() << "отменено";
}

void TestJournal::outcomes_in_words()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(QString, words);
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    JournalIntent intent = range_write();
    intent.old_value.reset();
    const std::optional<QString> id = journal.record_intent(intent);
    QVERIFY(id);
    QVERIFY(journal.record_outcome(*id, {JournalResult(result), result == int(JournalResult::Refused) ? 7 : 0, text}));
    const QList<JournalRecord> records = read_all(journal.path());
    QCOMPARE(records.size(), 1);
    QCOMPARE(outcome_text(records.first()), words);
    QCOMPARE(outcome_done(records.first()), result == int(JournalResult::Done));
    QCOMPARE(old_value_text(records.first()), QString("не прочитано"));
}

void TestJournal::an_intent_without_outcome_is_unknown()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    const std::optional<QString> lost = journal.record_intent(range_write("1"));
    const std::optional<QString> second = journal.record_intent(range_write("2"));
    QVERIFY(lost && second);
    QVERIFY(journal.record_outcome(*second, {JournalResult::Done, std::nullopt, {}}));
    // Many writes later the first can no longer get its outcome: it is handed on in its place.
    for (int i = 0; i < JournalReader::OUTCOME_WINDOW; ++i) {
        const std::optional<QString> id = journal.record_intent(range_write(QString::number(i + 3)));
        QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));
    }
    QStringList warnings;
    const QList<JournalRecord> records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), JournalReader::OUTCOME_WINDOW + 2);
    QCOMPARE(records[0].intent.new_value, QString("1"));
    QCOMPARE(outcome_text(records[0]), QString("результат неизвестен"));
    QCOMPARE(records[1].intent.new_value, QString("2"));
    QCOMPARE(outcome_text(records[1]), QString("выполнено"));
    QCOMPARE(records.last().intent.new_value, QString::number(JournalReader::OUTCOME_WINDOW + 2));
    QCOMPARE(warnings, QStringList());
}

void TestJournal::a_torn_last_line_is_skipped_once()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    const std::optional<QString> id = journal.record_intent(range_write("1"));
    QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));
    // The power went while the next intent was half written.
    append_bytes(journal.path(), "{\"type\":\"intent\",\"id\":\"7b1f");
    QStringList warnings;
    QList<JournalRecord> records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), 1);
    QCOMPARE(warnings, QStringList{QStringLiteral("⚠️ Журнал изменений: в %1 пропущено повреждённых строк: 1")
                                       .arg(journal.path())});

    // The next record begins a line of its own and reads back.
    const std::optional<QString> next = journal.record_intent(range_write("2"));
    QVERIFY(journal.record_outcome(*next, {JournalResult::NoReply, std::nullopt, "прибор не ответил"}));
    records = read_all(journal.path(), &warnings);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].intent.new_value, QString("2"));
    QCOMPARE(outcome_text(records[1]), QString("нет ответа"));
    QCOMPARE(warnings.size(), 1);
}

void TestJournal::rotation_keeps_every_record()
{
    QTemporaryDir dir;
    WriteJournal journal(dir.filePath("journal.jsonl"));
    journal.rotate_at = 1000;   // a few records a file
    QStringList written;
    for (int i = 0; i < 12; ++i) {
        const std::optional<QString> id = journal.record_intent(range_write(QString::number(i)));
        QVERIFY2(id, qPrintable(journal.error()));
        QVERIFY(journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}));
        written << QString::number(i);
    }
    QVERIFY(journal_files(journal.path()).size() > 1);
    QStringList read;
    for (const JournalRecord &r : read_all(journal.path())) {
        read << r.intent.new_value;
        QVERIFY(outcome_done(r));
    }
    QCOMPARE(read, written);
}

void TestJournal::an_unwritable_journal_says_why()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WriteJournal journal(dir.filePath("not-a-folder/journal.jsonl"));
    QVERIFY(!journal.record_intent(range_write()));
    QVERIFY2(journal.error().contains("not-a-folder"), qPrintable(journal.error()));
}

QTEST_MAIN(TestJournal)
#include "test_journal.moc"
