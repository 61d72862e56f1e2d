// The program itself in a real window: tarvolen runs under Xvfb with the X11
// platform plugin, connected by --port to tarvolen-sim, and is driven from the
// keyboard as a user would. The window must come up, detect the meter and
// open its screen, whose first read reaches the instrument.
//
// Runs the programs in TARVOLEN_BIN_DIR (an installation: /usr/bin), by
// default the ones built beside this test. Without Xvfb or xdotool the test
// says so and exits with status 77, which ctest reports as skipped.
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <cstdio>

namespace {

constexpr int SKIPPED = 77;

QString bin_dir()
{
    const QString dir = qEnvironmentVariable("TARVOLEN_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

// An X server of its own on a free display, for as long as the object lives.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && server_.state() != QProcess::NotRunning && !server_.canReadLine())
            server_.waitForReadyRead(100);
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty())
            name = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(3000);
    }
    QString name;   // empty when the server did not start

private:
    QProcess server_;
};

} // namespace

class TestRealWindow : public QObject {
    Q_OBJECT
private slots:
    void connect_and_open_from_the_keyboard_data();
    void connect_and_open_from_the_keyboard();

private:
    // Runs xdotool on the display; its standard output, or nothing on failure.
    std::optional<QByteArray> xdotool(const QStringList &arguments);
    // Reads the program's output until it holds `text`, at most `ms`.
    bool wait_for_output(const QString &text, int ms);

    QString display_;
    QProcess program_;
    QString output_;
};

std::optional<QByteArray> TestRealWindow::xdotool(const QStringList &arguments)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    return run.readAllStandardOutput();
}

bool TestRealWindow::wait_for_output(const QString &text, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!output_.contains(text)) {
        if (deadline.hasExpired() || program_.state() == QProcess::NotRunning)
            return false;
        program_.waitForReadyRead(100);
        output_ += QString::fromUtf8(program_.readAllStandardOutput());
    }
    return true;
}

void TestRealWindow::connect_and_open_from_the_keyboard_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("electromagnetic meter") << "electromag";
    QTest::newRow("vortex meter") << "vortex";
}

void TestRealWindow::connect_and_open_from_the_keyboard()
{
    QFETCH(QString, device);

    VirtualDisplay display;
    QVERIFY2(!display.name.isEmpty(), "Xvfb did not start");
    display_ = display.name;

    sim::SimulatorProcess simulator({QStringLiteral("--device"), device}, bin_dir());
    QVERIFY2(simulator.wait_for_link(), "tarvolen-sim did not put its link in place");

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::MergedChannels);
    output_.clear();
    program_.start(bin_dir() + QStringLiteral("/tarvolen"), {QStringLiteral("--port"), simulator.link_path()});
    QVERIFY2(program_.waitForStarted(5000), qPrintable(program_.errorString()));
    const auto stop = qScopeGuard([this] {
        program_.terminate();
        if (!program_.waitForFinished(3000))
            program_.kill();
        program_.waitForFinished(3000);
    });

    // The window comes up, mapped on the display, with its title.
    QByteArray window;
    const QDeadlineTimer shown(15000);
    while (window.isEmpty() && !shown.hasExpired() && program_.state() == QProcess::Running) {
        window = xdotool({"search", "--onlyvisible", "--name", "^Tarvolen$"}).value_or(QByteArray()).trimmed();
        if (window.isEmpty())
            QThread::msleep(200);
    }
    QVERIFY2(!window.isEmpty(), qPrintable("no window came up; the program said:\n" + output_));
    QVERIFY(xdotool({"windowfocus", "--sync", QString::fromLatin1(window)}));

    // The focus starts in the port box: two tabs reach «Подключить».
    QVERIFY(xdotool({"key", "--delay", "100", "Tab", "Tab", "space"}));
    QVERIFY2(wait_for_output(QStringLiteral("📥 "), 20000), qPrintable(output_));
    // Detection ends with the meter listed: then three tabs from the button
    // (past «Искать все приборы на линии» and the device list) reach «▶».
    QVERIFY(xdotool({"sleep", "1", "key", "--delay", "100", "Tab", "Tab", "Tab", "space"}));
    QVERIFY2(wait_for_output(QStringLiteral("[DEBUG] open_selected_device_gui: index=0, total_devices=1"), 20000),
             qPrintable(output_));
    QVERIFY2(wait_for_output(QStringLiteral("[DEBUG] GUI shown successfully"), 10000), qPrintable(output_));

    // The screen's read sequence then sends a long frame and gets a reply.
    const int opened = output_.indexOf(QStringLiteral("[DEBUG] GUI shown successfully"));
    const QString long_frame = QStringLiteral("📤 ff ff ff ff ff 82 ");
    const QDeadlineTimer read(20000);
    while (!output_.mid(opened).contains(QStringLiteral("\n📥 ff")) && !read.hasExpired()) {
        program_.waitForReadyRead(100);
        output_ += QString::fromUtf8(program_.readAllStandardOutput());
    }
    QVERIFY2(output_.indexOf(long_frame, opened) > opened, qPrintable(output_.mid(opened)));
    QVERIFY2(output_.mid(opened).contains(QStringLiteral("\n📥 ff")), qPrintable(output_.mid(opened)));
    QVERIFY2(program_.state() == QProcess::Running, qPrintable(output_));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList missing;
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    if (!missing.isEmpty()) {
        std::printf("SKIPPED: the real-window check needs %s (make shot-deps installs what is missing)\n",
                    qPrintable(missing.join(QStringLiteral(" and "))));
        return SKIPPED;
    }
    TestRealWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_real_window.moc"
