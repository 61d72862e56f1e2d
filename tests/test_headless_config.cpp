// The configuration commands of the program itself through a real serial
// link (a pseudo-terminal) against tarvolen-sim: save, a file changed in two
// values, compare, the plan without --yes, restore, compare again; the
// simulator's record proves what was written.
#include "program_run.h"
#include "sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The commands of the requests the simulator received, from its record.
QList<int> commands_in(const QStringList &record)
{
    QList<int> out;
    static const QRegularExpression request(QStringLiteral("^<- (?:ff )*82 (?:[0-9a-f]{2} ){5}([0-9a-f]{2})"));
    for (const QString &line : record) {
        const QRegularExpressionMatch m = request.match(line);
        if (m.hasMatch())
            out << m.captured(1).toInt(nullptr, 16);
    }
    return out;
}

QStringList lines_without_frames(const QStringList &out)
{
    QStringList lines;
    for (const QString &line : out)
        if (!line.startsWith(QStringLiteral("📤")) && !line.startsWith(QStringLiteral("📥")))
            lines << line;
    return lines;
}

} // namespace

class TestHeadlessConfig : public QObject {
    Q_OBJECT
private slots:
    void save_compare_restore_through_the_port();
    void unusable_files_refused_before_the_port();
};

void TestHeadlessConfig::save_compare_restore_through_the_port()
{
    sim::SimulatorProcess simulator({"--device", "electromag"});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir dir;
    const QString port = simulator.link_path();
    const QString saved = dir.filePath("meter.json");

    Run run = run_program({"--port", port, "--save-config", saved});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(lines_without_frames(run.out), QStringList{"✅ Конфигурация сохранена в " + saved});

    // The file as an engineer might edit it: two values changed.
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject identity = root["identity"].toObject();
    identity["tag"] = "FT-202";
    root["identity"] = identity;
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject upper = configuration["range_upper"].toObject();
    upper["value"] = 150;
    configuration["range_upper"] = upper;
    root["configuration"] = configuration;
    const QString edited = dir.filePath("edited.json");
    QFile out(edited);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(root).toJson());
    out.close();

    const QStringList differences{"⚠️ Отличий от файла: 2", "   • Тег: в файле «FT-202», в приборе «FT-101»",
                                  "   • Верхняя граница диапазона: в файле 150 м³/ч, в приборе 100 м³/ч"};
    run = run_program({"--port", port, "--compare-config", edited});
    QCOMPARE(run.exit_code, 4);
    QCOMPARE(lines_without_frames(run.out), differences);

    qsizetype before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited});
    QCOMPARE(run.exit_code, 4);
    QVERIFY(lines_without_frames(run.out).contains("ℹ️ Восстановление отменено: ничего не записано"));
    for (int command : commands_in(simulator.record().mid(before)))
        QVERIFY2(QList<int>({0, 3, 12, 13, 15, 20, 128, 132}).contains(command), qPrintable(QString::number(command)));

    before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited, "--yes"});
    QCOMPARE(run.exit_code, 0);
    const QStringList lines = lines_without_frames(run.out);
    QVERIFY(lines.contains("✅ Записано значений: 2"));
    QCOMPARE(lines.last(), QString("✅ Конфигурация совпадает с файлом"));
    QList<int> writes;
    for (int command : commands_in(simulator.record().mid(before)))
        if (QList<int>({18, 44, 35}).contains(command))
            writes << command;
    QCOMPARE(writes, (QList<int>{18, 44, 35}));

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

QTEST_MAIN(TestHeadlessConfig)
#include "test_headless_config.moc"
