// The configuration commands of the program itself through a real serial
// link (a pseudo-terminal) against tarvolen-sim: save, a file changed in two
// values, compare, the plan without --yes, restore, compare again; the
// simulator's record proves what was written.
#include "headless/service_password.h"
#include "journal/journal_reader.h"
#include "program_run.h"
#include "request_record.h"
#include "sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList lines_without_frames(const QStringList &out)
{
    QStringList lines;
    for (const QString &line : out)
        if (!line.startsWith(QStringLiteral("📤")) && !line.startsWith(QStringLiteral("📥")))
            lines << line;
    return lines;
}

const QByteArray PASSWORD("2468\n");

QJsonObject read_json(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool write_json(const QString &path, const QJsonObject &root)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(root).toJson()) > 0;
}

// The saved file with the tag changed, as an engineer might edit it.
QJsonObject with_tag(QJsonObject root, const QString &tag)
{
    QJsonObject identity = root["identity"].toObject();
    identity["tag"] = tag;
    root["identity"] = identity;
    return root;
}

} // namespace

class TestHeadlessConfig : public QObject {
    Q_OBJECT
private slots:
    // The journal of changes of the program's runs goes here.
    void initTestCase() { qputenv("XDG_DATA_HOME", data_home.path().toUtf8()); }
    void save_compare_restore_through_the_port();
    void unusable_files_refused_before_the_port();
    void restore_refused_without_the_service_password_data();
    void restore_refused_without_the_service_password();
    void failures_give_their_reason_on_stderr();

private:
    QTemporaryDir data_home;
};

void TestHeadlessConfig::save_compare_restore_through_the_port()
{
    sim::SimulatorProcess simulator({"--device", "electromag"});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir dir;
    const QString port = simulator.link_path();
    const QString saved = dir.filePath("meter.json");
    const ProgramSettings settings;

    Run run = run_program({"--port", port, "--save-config", saved});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(lines_without_frames(run.out), QStringList{"✅ Конфигурация сохранена в " + saved});

    // The file as an engineer might edit it: two values changed.
    QJsonObject root = with_tag(read_json(saved), "FT-202");
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject upper = configuration["range_upper"].toObject();
    upper["value"] = 150;
    configuration["range_upper"] = upper;
    root["configuration"] = configuration;
    const QString edited = dir.filePath("edited.json");
    QVERIFY(write_json(edited, root));

    const QStringList differences{"⚠️ Отличий от файла: 2", "   • Тег: в файле «FT-202», в приборе «FT-101»",
                                  "   • Верхняя граница диапазона: в файле 150 м³/ч, в приборе 100 м³/ч"};
    run = run_program({"--port", port, "--compare-config", edited});
    QCOMPARE(run.exit_code, 4);
    QCOMPARE(lines_without_frames(run.out), differences);

    qsizetype before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited, "--password-stdin"}, PASSWORD, settings.path());
    QCOMPARE(run.exit_code, 4);
    QCOMPARE(run.err, QStringList());
    QVERIFY(lines_without_frames(run.out).contains("ℹ️ Восстановление отменено: ничего не записано"));
    for (int command : request_commands(requests_in_record(simulator.record().mid(before))))
        QVERIFY2(QList<int>({0, 3, 12, 13, 15, 20, 128, 132}).contains(command), qPrintable(QString::number(command)));

    before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited, "--yes", "--password-stdin"}, PASSWORD,
                      settings.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, QStringList());
    const QStringList lines = lines_without_frames(run.out);
    QVERIFY(lines.contains("✅ Записано значений: 2"));
    QCOMPARE(lines.last(), QString("✅ Конфигурация совпадает с файлом"));
    QList<int> writes;
    for (int command : request_commands(requests_in_record(simulator.record().mid(before))))
        if (QList<int>({18, 44, 35}).contains(command))
            writes << command;
    QCOMPARE(writes, (QList<int>{18, 44, 35}));
    // Each write is on the journal of changes, in the words of the plan.
    QStringList journaled;
    JournalReader(data_home.filePath("Tarvolen/tarvolen/journal.jsonl")).read([&journaled](const JournalRecord &r) {
        journaled << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                         .arg(r.intent.level, r.intent.port, r.intent.operation, r.intent.label, old_value_text(r),
                              r.intent.new_value, QString::number(r.intent.command), outcome_text(r));
        return true;
    });
    const QString prefix = "без окна | " + port + " | Восстановление из файла | ";
    QCOMPARE(journaled, (QStringList{prefix + "Тег, дескриптор и дата | «FT-101» | «FT-202» | 18 | выполнено",
                                     prefix + "Диапазон | 100 м³/ч | 150 м³/ч | 44 | выполнено",
                                     prefix + "Диапазон | 100 м³/ч | 150 м³/ч | 35 | выполнено"}));

    run = run_program({"--port", port, "--compare-config", edited});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(lines_without_frames(run.out), QStringList{"✅ Конфигурация совпадает с файлом"});
}

void TestHeadlessConfig::unusable_files_refused_before_the_port()
{
    QTemporaryDir dir;
    const QString port = dir.filePath("no-such-port");
    const QString newer = dir.filePath("newer.json");
    QFile file(newer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "tarvolen-config", "version": 9})");
    file.close();

    Run run = run_program({"--port", port, "--compare-config", newer});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, QStringList{"tarvolen: файл конфигурации не принят: файл формата 9 записан более новой "
                                  "программой; эта читает формат 1"});
    run = run_program({"--port", port, "--save-config", dir.filePath("no-folder/meter.json")});
    QCOMPARE(run.exit_code, 2);
    QVERIFY(run.err.value(0).startsWith("tarvolen: --save-config: "));
    run = run_program({"--port", port, "--compare-config", newer, "--yes"});
    QCOMPARE(run.exit_code, 2);
}

void TestHeadlessConfig::restore_refused_without_the_service_password_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("from_stdin");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("none set") << "" << true << PASSWORD << 2
                              << "tarvolen: сервисный уровень недоступен: сервисный пароль не задан (задайте его: "
                                 "tarvolen --set-service-password)";
    QTest::newRow("wrong") << "2468" << true << QByteArray("1357\n") << 1 << "tarvolen: неверный сервисный пароль";
    QTest::newRow("with a space") << "2468" << true << QByteArray("2468 \n") << 1
                                  << "tarvolen: неверный сервисный пароль";
    QTest::newRow("input ended") << "2468" << true << QByteArray() << 2
                                 << "tarvolen: сервисный пароль не введён: стандартный ввод закончился";
    QTest::newRow("piped without --password-stdin")
        << "2468" << false << PASSWORD << 2
        << "tarvolen: сервисный пароль не введён: стандартный ввод — не терминал (в сценарии передайте пароль со "
           "стандартного ввода с --password-stdin)";
}

// A restore is of the service level: without the right password it is refused
// before the port is opened, and the meter receives nothing.
void TestHeadlessConfig::restore_refused_without_the_service_password()
{
    QFETCH(QString, stored);
    QFETCH(bool, from_stdin);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, reason);
    sim::SimulatorProcess simulator({"--device", "electromag"});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir dir;
    const ProgramSettings settings(stored);
    const QString file = dir.filePath("meter.json");
    QCOMPARE(run_program({"--port", simulator.link_path(), "--save-config", file}).exit_code, 0);
    const qsizetype before = simulator.record().size();

    QStringList arguments{"--port", simulator.link_path(), "--restore-config", file, "--yes"};
    if (from_stdin)
        arguments << "--password-stdin";
    const Run run = run_program(arguments, input, settings.path());
    QCOMPARE(run.exit_code, status);
    QCOMPARE(run.err, QStringList{reason});
    QCOMPARE(run.out, QStringList());
    QCOMPARE(request_commands(requests_in_record(simulator.record().mid(before))), QList<int>());
}

// Whatever goes to standard output, a failure ends with its reason as one line
// of its own on standard error.
void TestHeadlessConfig::failures_give_their_reason_on_stderr()
{
    QTemporaryDir dir;
    const ProgramSettings settings;
    sim::SimulatorProcess vortex({"--device", "vortex"});
    QVERIFY(vortex.wait_for_link());
    const QString vortex_file = dir.filePath("vortex.json");
    QCOMPARE(run_program({"--port", vortex.link_path(), "--save-config", vortex_file}).exit_code, 0);

    // The tag's write refused by the meter: the restore is made in part.
    sim::SimulatorProcess simulator({"--device", "electromag", "--response-code", "18=7"});
    QVERIFY(simulator.wait_for_link());
    const QString port = simulator.link_path();
    Run run = run_program({"--port", port, "--compare-config", vortex_file});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.size() == 1
                 && run.err[0].startsWith("tarvolen: сравнение невозможно: файл снят с прибора «")
                 && run.err[0].endsWith("(вихревой расходомер), а подключён электромагнитный расходомер"),
             qPrintable(run.err.join('\n')));

    const QString saved = dir.filePath("meter.json");
    QCOMPARE(run_program({"--port", port, "--save-config", saved}).exit_code, 0);
    QVERIFY(write_json(saved, with_tag(read_json(saved), "FT-202")));
    run = run_program({"--port", port, "--restore-config", saved, "--yes", "--password-stdin"}, PASSWORD,
                      settings.path());
    QCOMPARE(run.exit_code, 3);
    QCOMPARE(run.err, QStringList{"tarvolen: записано значений: 0 из 1"});
}

QTEST_MAIN(TestHeadlessConfig)
#include "test_headless_config.moc"
