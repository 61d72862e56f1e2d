// What the command line asks for.
#include "app/command_line.h"

#include <QtTest>

Q_DECLARE_METATYPE(StartUp::Mode)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestCommandLine::parse_data()
{
    using M = StartUp::Mode;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<M>("mode");
    QTest::addColumn<QString>("port");

    QTest::newRow("window") << QStringList{} << M::Window << "";
    QTest::newRow("window on a port") << QStringList{"--port", "/dev/pts/4"} << M::Window << "/dev/pts/4";
    QTest::newRow("full read") << QStringList{"--port", "COM3", "--full-read", "--output", "r.txt"} << M::FullRead
                               << "COM3";
    QTest::newRow("full read's own help") << QStringList{"--full-read", "--help"} << M::FullRead << "";
    QTest::newRow("monitor") << QStringList{"--port", "COM3", "--monitor", "--interval", "2", "--count", "5", "--csv",
                                            "m.csv"}
                             << M::Monitor << "COM3";
    QTest::newRow("monitor's own help") << QStringList{"--monitor", "--help"} << M::Monitor << "";
    QTest::newRow("monitor with the full read") << QStringList{"--port", "COM3", "--monitor", "--full-read"}
                                                << M::Error << "";
    QTest::newRow("count without monitor") << QStringList{"--port", "COM3", "--count", "5"} << M::Error << "";
    QTest::newRow("set password") << QStringList{"--set-service-password"} << M::SetServicePassword << "";
    QTest::newRow("help") << QStringList{"--help"} << M::Help << "";
    QTest::newRow("output without full read") << QStringList{"--port", "COM3", "--output", "r.txt"} << M::Error
                                              << "";
    QTest::newRow("password with a port") << QStringList{"--set-service-password", "--port", "COM3"} << M::Error
                                          << "";
    QTest::newRow("password with the full read") << QStringList{"--set-service-password", "--full-read"}
                                                 << M::Error << "";
    QTest::newRow("password given on the command line") << QStringList{"--set-service-password", "1234"}
                                                        << M::Error << "";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << M::Error << "";
    QTest::newRow("port without a name") << QStringList{"--port"} << M::Error << "";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartUp::Mode, mode);
    QFETCH(QString, port);

    const StartUp s = parse_command_line(QStringList{"tarvolen"} + arguments);
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.error.isEmpty(), mode != StartUp::Mode::Error);
    if (mode != StartUp::Mode::Error)
        QCOMPARE(s.port, port);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
