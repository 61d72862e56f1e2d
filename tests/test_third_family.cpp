// A family the program does not know is added by registering its rows, from
// its own files (tests/support/trial_family.*): detection, the drivers, the
// window's screens, the configuration file and the continuous reading take it
// with no list of families edited.
#include "config/config_file.h"
#include "config/config_operations.h"
#include "devices/detection.h"
#include "devices/device_map.h"
#include "headless/headless_monitor.h"
#include "log_recorder.h"
#include "request_record.h"
#include "sim_link.h"
#include "trial_family.h"
#include "window_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A simulated meter that calls itself the trial family's model.
std::shared_ptr<sim::Instrument> trial_instrument()
{
    // The base is an electromagnetic meter; the type code set below is what makes detection choose
    // the trial family, so it must be in place before a link is probed.
    auto instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    instrument->state().device_type = TRIAL_TYPE_CODE;
    instrument->state().tag = QStringLiteral("TRIAL-1");
    return instrument;
}

const LogCallback no_log = [](const std::optional<QString> &, const QString &) {};

} // namespace

// Each test builds its own meter, so the tests share only the family registry, which is filled
// once for the whole process.
class TestThirdFamily : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase before the other slots, so the family's rows exist before any
    // detection runs.
    void initTestCase() { register_trial_family(); }
    void detection_chooses_its_driver();
    void the_monitor_records_its_readings();
    void the_window_opens_its_screen();
    void its_configuration_is_saved_compared_and_restored();
};

void TestThirdFamily::detection_chooses_its_driver()
{
    const auto link = std::make_shared<sim::SimLink>(trial_instrument());
    const std::optional<Detection> found = detect_instrument(link, no_log);
    QVERIFY(found);
    QVERIFY(found->driver_class == TRIAL_FAMILY);
    QCOMPARE(found->identity.model, QString("Проба-1"));
    QCOMPARE(driver_switch_line(found->driver_class, found->identity),
             std::optional<QString>("ℹ️ Подключен расходомер Проба-1"));
    QCOMPARE(family_title(found->driver_class), QString("пробный расходомер"));
    QCOMPARE(device_image_map().count("7E01"), std::size_t(0));

    const auto driver = make_driver(found->driver_class, found->address, link, no_log);
    // The cast gives null for a driver of another class, so this proves that the registered
    // family's own driver was built.
    QVERIFY(dynamic_cast<TrialDevice *>(driver.get()));
    QCOMPARE(driver->family().key(), QString("trial"));
    const std::optional<LiveValues> values = driver->read_command_3();
    QVERIFY(values);
    // The built-in families keep their codes.
    QVERIFY(driver_class_for("C2D9") == DriverClass::Vortex);
    QVERIFY(driver_class_for("C1A4") == DriverClass::Electromag);
}

void TestThirdFamily::the_monitor_records_its_readings()
{
    const auto instrument = trial_instrument();
    QTemporaryDir dir;
    const QString csv = dir.filePath("trial.csv");
    ConsoleRecorder console;
    // The port name is ignored: each opening gives a new link to the same meter. The lambda holds
    // the instrument by reference, so it must not outlive this function.
    const LinkOpener opener = [&instrument](const QString &) { return std::make_shared<sim::SimLink>(instrument); };
    // The 2 limits the run to two samples, matched by the two console lines below. The last
    // callback drops the function it is given without calling it.
    const HeadlessOutcome outcome =
        headless_monitor({"COM3", {std::nullopt, 2}, csv, {}}, opener, [](std::function<void()>) {});
    QCOMPARE(outcome.exit_code, 0);

    QCOMPARE(console.lines.size(), 2);
    for (const QString &line : console.lines)
        QVERIFY2(line.contains("; Расход: ") && line.contains(" м³/ч; Ток: ") && line.endsWith(" мА")
                     && !line.contains("Объём"),
                 qPrintable(line));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Skips three leading bytes, the length of a UTF-8 byte order mark. Splitting at \n leaves the
    // \r of each CRLF ending, which is why the expected heading ends in one.
    const QList<QByteArray> lines = file.readAll().mid(3).split('\n');
    QCOMPARE(QString::fromUtf8(lines.value(0)), QString("Время;Расход, м³/ч;Ток, мА;Состояние прибора\r"));
    QCOMPARE(lines.size(), 4);   // the heading, two samples and the end of the last line
}

void TestThirdFamily::the_window_opens_its_screen()
{
    WindowFixture fixture({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    const auto instrument = fixture.plug("COM5", sim::DeviceKind::Electromag);
    // The type code and message must be set before open_screen, which detects the meter and fills
    // the screen from it.
    instrument->state().device_type = TRIAL_TYPE_CODE;
    instrument->state().message = QStringLiteral("TRIAL LOOP 7");
    fixture.open_screen("COM5", false);
    QCOMPARE(fixture.window->devices.size(), std::size_t(1));
    QCOMPARE(fixture.window->devices.front().name, QString("Проба-1 FT-101 · ID 01E201 · адрес 0 · COM5"));
    QCOMPARE(fixture.window->devices.front().type_switch_msg, std::optional<QString>("ℹ️ Подключен расходомер Проба-1"));
    // qobject_cast gives null for any other screen class, so the fixture has to be set to real
    // screens.
    auto *screen = qobject_cast<TrialScreen *>(fixture.window->devices.front().gui);
    QVERIFY(screen);
    QCOMPARE(screen->message()->text(), QString("TRIAL LOOP 7"));
}

void TestThirdFamily::its_configuration_is_saved_compared_and_restored()
{
    const auto instrument = trial_instrument();
    instrument->state().message = QStringLiteral("FIRST");
    const auto link = std::make_shared<sim::SimLink>(instrument);
    const std::optional<Detection> found = detect_instrument(link, no_log);
    QVERIFY(found);
    // The meter is described by what detection found, not by constants, so the configuration steps
    // depend on the registered family.
    ConfigMeter meter(found->driver_class, found->identity, link, found->address, no_log);
    QTemporaryDir dir;
    const QString path = dir.filePath("trial.json");
    QStringList lines;
    const LineSink say = [&lines](const QString &line) { lines << line; };
    QCOMPARE(save_config(meter, path, say).kind, ConfigOutcome::Done);

    // The loaded values are the reference for both steps below and still hold FIRST after the
    // meter's message changes.
    const MeterConfig file = load_config_file(path);
    QVERIFY(file.meter.family == TRIAL_FAMILY);
    QCOMPARE(file.values.size(), std::size_t(1));
    QCOMPARE(std::get<QString>(file.values.at("message").value), QString("FIRST"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("\"family\": \"trial\""));

    instrument->state().message = QStringLiteral("CHANGED");
    QCOMPARE(compare_config(meter, file, say).kind, ConfigOutcome::Differs);
    // Counted after the comparison, so that only the restore's own requests are examined below.
    const int before = int(instrument->requests().size());
    const ConfigOutcome restored = restore_config(
        meter, file, say, [](const ConfigComparison &, const RestorePlan &) { return true; }, [](HartLink &) {});
    QCOMPARE(restored.kind, ConfigOutcome::Done);
    // HART keeps the message as fixed-length text, so padding spaces are trimmed before comparing.
    QCOMPARE(instrument->state().message.trimmed(), QString("FIRST"));
    // Command 17 is HART's Write Message; the one changed value must be written exactly once.
    QCOMPARE(long_request_commands(instrument->requests().mid(before)).count(17), 1);
}

// The window test creates widgets, which need the application object this macro makes.
QTEST_MAIN(TestThirdFamily)
#include "test_third_family.moc"
