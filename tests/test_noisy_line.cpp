// The program's full read through a noisy line: tarvolen-sim corrupts bytes
// of its replies at random, and the read repeats what broke until it has
// every value, the same report as on a clean line.
#include "expected_files.h"
#include "program_run.h"
#include "request_record.h"
#include "sim_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestNoisyLine : public QObject {
    Q_OBJECT
private slots:
    void full_read_completes_data();
    void full_read_completes();
};

void TestNoisyLine::full_read_completes_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("expected_file");
    // Seeds under which the noise falls on replies the read needs.
    QTest::newRow("electromagnetic, seed 1: a detection reply") << "electromag" << "1"
                                                                << "headless_electromag_simulator.txt";
    QTest::newRow("electromagnetic, seed 2: a live values reply") << "electromag" << "2"
                                                                  << "headless_electromag_simulator.txt";
    QTest::newRow("vortex, seed 2: a medium reply") << "vortex" << "2" << "headless_vortex_simulator.txt";
    QTest::newRow("vortex, seed 5: a tag reply") << "vortex" << "5" << "headless_vortex_simulator.txt";
}

void TestNoisyLine::full_read_completes()
{
    QFETCH(QString, device);
    QFETCH(QString, seed);
    QFETCH(QString, expected_file);
    sim::SimulatorProcess simulator({"--device", device, "--noise", "0.002", "--seed", seed});
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not start serving");
    QTemporaryDir dir;
    const QString output = dir.filePath("report.txt");

    const Run run = run_program({"--port", simulator.link_path(), "--full-read", "--output", output, "--verbose"});

    QCOMPARE(run.out, QStringList());
    QCOMPARE(run.err.filter(QRegularExpression("^(?!📤|📥|🔁|ℹ️ Подключен расходомер )")), QStringList());
    QCOMPARE(run.exit_code, 0);
    QFile report(output);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report_parts(QString::fromUtf8(report.readAll())).body.split('\n'), expected_text(expected_file).split('\n'));
    // The noise did break replies, and each was asked for again.
    const QStringList repeats = run.err.filter(QRegularExpression("^🔁 Повтор 1 из 2: "));
    QVERIFY2(!repeats.isEmpty(), "no reply was broken: the seed tests nothing");
    // Every try went out to the meter.
    QCOMPARE(requests_in_record(simulator.record()).size(),
             run.err.filter(QRegularExpression("^📤 ")).size());
}

QTEST_GUILESS_MAIN(TestNoisyLine)
#include "test_noisy_line.moc"
