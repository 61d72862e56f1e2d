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
    QTest::addColumn<bool>("service");

    QTest::newRow("window") << QStringList{} << M::Window << "" << false;
    QTest::newRow("window on a port") << QStringList{"--port", "/dev/pts/4"} << M::Window << "/dev/pts/4" << false;
    QTest::newRow("console lists ports") << QStringList{"--console"} << M::Console << "" << false;
    QTest::newRow("console full read") << QStringList{"--console", "--port", "COM3", "--service"} << M::Console
                                       << "COM3" << true;
    QTest::newRow("set password") << QStringList{"--set-service-password"} << M::SetServicePassword << "" << false;
    QTest::newRow("help") << QStringList{"--help"} << M::Help << "" << false;
    QTest::newRow("service without console") << QStringList{"--port", "COM3", "--service"} << M::Error << "COM3"
                                             << true;
    QTest::newRow("console service without port") << QStringList{"--console", "--service"} << M::Error << ""
                                                   << true;
    QTest::newRow("password with a port") << QStringList{"--set-service-password", "--port", "COM3"} << M::Error
                                          << "COM3" << false;
    QTest::newRow("password given on the command line") << QStringList{"--set-service-password", "1234"}
                                                        << M::Error << "" << false;
    QTest::newRow("unknown option") << QStringList{"--verbose"} << M::Error << "" << false;
    QTest::newRow("port without a name") << QStringList{"--port"} << M::Error << "" << false;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartUp::Mode, mode);
    QFETCH(QString, port);
    QFETCH(bool, service);

    const StartUp s = parse_command_line(QStringList{"tarvolen"} + arguments);
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.error.isEmpty(), mode != StartUp::Mode::Error);
    if (mode != StartUp::Mode::Error) {
        QCOMPARE(s.port, port);
        QCOMPARE(s.service, service);
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
