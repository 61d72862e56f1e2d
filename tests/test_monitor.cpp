// The monitor without widgets: the sample store, the chart's reduced line, the
// CSV's exact bytes, and runs of the worker against the simulator, in process
// and over a pseudo-terminal: the link handed over and back, gaps, a broken link.
#include "devices/electromag_device.h"
#include "flaky_link.h"
#include "hart/qserialport_link.h"
#include "hart/port_session.h"
#include "monitor/live_monitor.h"
#include "monitor/monitor_csv.h"
#include "monitor/series_reduction.h"
#include "sim_process.h"
#include "simulated_meter.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Milliseconds since the epoch for a time on one fixed date. The time is built as UTC, so the
// result stays the same whatever TZ a test sets; only the CSV's conversion to local time is
// affected by it.
qint64 utc_ms(int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Fills a four-variable reply the way the tests expect it from an electromagnetic meter: PV is the
// flow, TV and QV the forward and reverse volumes, SV their difference. The subtraction is done on
// floats, so 12500 and 154.32 give the value that the CSV test expects as 12345,68.
LiveValues electromag_values(double current, double pv, double tv, double qv, int pv_unit = 19)
{
    return LiveValues{current, pv_unit, pv, 43, float(tv) - float(qv), 43, tv, 43, qv};
}

// A store of samples one second apart with these flows; nothing is a sample without a reply.
SampleStore flows(const QList<std::optional<double>> &values, int pv_unit = 19)
{
    // Sample i is stamped 1000 * i ms, so an index in the list is also its second on the time
    // axis. The current follows the flow as 4 + flow / 10, so a flow of 2 comes with 4.2 mA.
    SampleStore store;
    for (int i = 0; i < values.size(); ++i) {
        std::optional<LiveValues> v;
        if (values[i])
            v = electromag_values(4 + *values[i] / 10, *values[i], 100, 1, pv_unit);
        store.append(LiveSample{1000 * qint64(i), v, std::nullopt});
    }
    return store;
}

// Turns the chart's line into text that a test row can hold: x goes from milliseconds to seconds,
// points are joined by spaces and stretches by " | ". A line without stretches gives an empty
// string.
QString points_text(const QList<LineStretch> &stretches)
{
    QStringList out;
    for (const LineStretch &stretch : stretches) {
        QStringList points;
        for (const QPointF &p : stretch)
            points << QStringLiteral("%1:%2").arg(p.x() / 1000).arg(p.y());
        out << points.join(' ');
    }
    return out.join(" | ");
}

// Restores the time zone the test changed.
class TimeZone {
public:
    // Both members are read before the body overwrites TZ. The flag is kept beside the value
    // because qgetenv returns an empty array both for an unset variable and for one set to
    // nothing.
    explicit TimeZone(const QByteArray &tz) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
    }
    // Runs on an early return too, so a QCOMPARE that fails and leaves the test still gives the
    // next test the old zone.
    ~TimeZone() { had_ ? qputenv("TZ", saved_) : qunsetenv("TZ"); }

private:
    QByteArray saved_;
    bool had_;
};

// An electromagnetic driver on the in-process simulator behind a FlakyLink.
struct MeterOnFlakyLink {
    // Wraps the meter's own link, which exists by now because meter is declared before flaky.
    // Swapping the two members would read meter.link before it is constructed.
    MeterOnFlakyLink() : flaky(std::make_shared<FlakyLink>(meter.link))
    {
        meter.use_port(flaky);
        // A moving flow lets a test tell samples apart: two equal PVs far apart in a run would
        // mean the values were not read anew.
        meter.state().flow_moves = true;
    }
    SimulatedMeter<ElectromagDevice> meter{sim::DeviceKind::Electromag};
    std::shared_ptr<FlakyLink> flaky;
};

// Collects Qt's warnings while it lives.
class QtWarnings {
public:
    // The list is shared by all instances, so it is emptied here; a second object created while
    // the first lives would wipe what the first collected.
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::handle); lines().clear(); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    // Static because a Qt message handler is a plain function pointer and cannot carry an object
    // to write to.
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Debug and info text is dropped; warnings and worse are kept. Nothing is passed on to the
        // previous handler, so while the object lives these messages appear only where a test
        // prints them.
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines() << text;
    }
    QtMessageHandler previous_;
};

} // namespace

// Qt Test runs each private slot as a test, in the order declared, and calls a slot whose name
// ends in _data first to supply the rows of its namesake. The tests up to the CSV cells need no
// link; the later ones run the monitor's worker and wait for its signals in the event loop.
class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    void store_keeps_what_the_wire_carried();
    void reduced_line_data();
    void reduced_line();
    void reduced_line_stays_small_for_a_day_of_samples();
    void csv_number_data();
    void csv_number();
    void csv_exact_bytes_data();
    void csv_exact_bytes();
    void csv_gives_a_changed_unit_its_own_column();
    void variables_not_sent_stay_absent_data();
    void variables_not_sent_stay_absent();

    void run_shares_the_port_session();
    void silence_is_reported_once_per_run_of_failures();
    void broken_link_ends_the_run();
    void interval_spaces_the_samples();
    void stop_ends_the_wait_between_samples();
    void destroying_the_monitor_leaves_the_port_working();
    void real_port_serves_runs_and_reads_on_its_session();
    void real_port_lost_ends_the_run();
};

void TestMonitor::store_keeps_what_the_wire_carried()
{
    SampleStore store;
    const LiveValues v{8.933333f, 19, 18.5f, 57, 30.833334f, 43, 5321.25f, 32, 21.7f};
    // The three samples cover the combinations that must stay distinct: values with a status byte,
    // no reply at all, and values without a status. An absent status must come back as absent, not
    // as 0x00, which is a real status.
    store.append({utc_ms(7, 0, 0, 0), v, 0x90});
    store.append({utc_ms(7, 0, 0, 500), std::nullopt, std::nullopt});
    store.append({utc_ms(7, 0, 1, 0), v, std::nullopt});
    QCOMPARE(store.size(), 3);
    const LiveSample back = store.at(0);
    QCOMPARE(back.time_ms, utc_ms(7, 0, 0, 0));
    QCOMPARE(back.device_status, std::optional<quint8>(0x90));
    QCOMPARE(store.at(1).device_status, std::optional<quint8>());
    QVERIFY(back.values);
    QCOMPARE(back.values->current, v.current);
    QCOMPARE(back.values->pv, v.pv);
    QCOMPARE(back.values->sv_unit, 57);
    QCOMPARE(back.values->tv, v.tv);
    QCOMPARE(back.values->qv_unit, 32);
    QCOMPARE(back.values->qv, v.qv);
    QVERIFY(!store.at(1).values);
    // A unit belongs to a sample's variable. The current has none to report, so asking for it
    // gives nothing even though the sample has values.
    QCOMPARE(store.unit_at(2, LiveVariable::Tv), std::optional<int>(43));
    QCOMPARE(store.unit_at(2, LiveVariable::Current), std::nullopt);
    // The lookup is a lower bound: 1 ms after sample 0 finds sample 1, the exact time of sample 1
    // finds sample 1 itself, and a time past the last sample gives the size, 3, which is not a
    // valid index.
    QCOMPARE(store.first_at_or_after(utc_ms(7, 0, 0, 1)), 1);
    QCOMPARE(store.first_at_or_after(utc_ms(7, 0, 0, 500)), 1);
    QCOMPARE(store.first_at_or_after(utc_ms(7, 0, 2, 0)), 3);
}

void TestMonitor::reduced_line_data()
{
    QTest::addColumn<QList<std::optional<double>>>("values");   // one per second from 0 s
    QTest::addColumn<int>("from_s");
    QTest::addColumn<int>("to_s");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");   // "s:value" per point, " | " between stretches

    using V = QList<std::optional<double>>;
    // Three columns over three seconds hold one sample each, so a column's lowest and highest are
    // the same sample and it must be drawn once, not twice.
    QTest::newRow("one column per sample keeps every sample")
        << V{1.0, 2.0, 3.0} << 0 << 3 << 3 << "0:1 1:2 2:3";
    // Each column spans 4 s. The first holds 5 9 1 4, where the highest (9 at 1 s) comes before
    // the lowest (1 at 2 s); the second holds 2 8 3 6, where the lowest comes first. Points follow
    // time, not size, otherwise the line would run backwards.
    QTest::newRow("a column keeps its lowest and highest, in the order taken")
        << V{5.0, 9.0, 1.0, 4.0, 2.0, 8.0, 3.0, 6.0} << 0 << 8 << 2 << "1:9 2:1 4:2 5:8";
    // Five samples share the lowest value, and the earliest of them, at 0 s, stands for the
    // column.
    QTest::newRow("a peak within a column is kept")
        << V{1.0, 1.0, 50.0, 1.0, 1.0, 1.0} << 0 << 6 << 1 << "0:1 2:50";
    QTest::newRow("a sample without a reply breaks the line")
        << V{1.0, 2.0, std::nullopt, 4.0, 5.0} << 0 << 5 << 5 << "0:1 1:2 | 3:4 4:5";
    QTest::newRow("a run of silent samples is one gap")
        << V{1.0, std::nullopt, std::nullopt, std::nullopt, 5.0} << 0 << 5 << 5 << "0:1 | 4:5";
    // This sample did get a reply, but its NaN cannot be drawn, so it parts the line just as
    // silence does.
    QTest::newRow("a value that is no number breaks the line")
        << V{1.0, qQNaN(), 3.0} << 0 << 3 << 3 << "0:1 | 2:3";
    // Both ends of the span count: the samples at exactly 2 s and 4 s are in. Having more columns
    // than samples adds no points.
    QTest::newRow("only the span asked for")
        << V{1.0, 2.0, 3.0, 4.0, 5.0, 6.0} << 2 << 4 << 10 << "2:3 3:4 4:5";
    QTest::newRow("nothing answered, nothing drawn")
        << V{std::nullopt, std::nullopt} << 0 << 2 << 2 << "";
}

void TestMonitor::reduced_line()
{
    QFETCH(QList<std::optional<double>>, values);
    QFETCH(int, from_s);
    QFETCH(int, to_s);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    const SampleStore store = flows(values);
    // The leading :: is needed because the test slot has the same name and would hide the function
    // under test.
    QCOMPARE(points_text(::reduced_line(store, LiveVariable::Pv, 1000 * from_s, 1000 * to_s, columns)), expected);
}

void TestMonitor::reduced_line_stays_small_for_a_day_of_samples()
{
    // A day at about two samples a second, the flow rising and falling, one
    // unit change to litres per minute near the end: the last hour drawn in
    // the unit of the last sample, at 800 columns.
    SampleStore store;
    // 172800 samples, 500 ms apart. The last 1000 of them, about 500 s, carry unit 17, so the
    // change falls inside the last hour.
    const int samples = 24 * 3600 * 2;
    for (int i = 0; i < samples; ++i) {
        const int unit = i >= samples - 1000 ? 17 : 19;
        store.append({qint64(i) * 500, electromag_values(8, 25 + (i % 600) / 60.0, 100, 1, unit), std::nullopt});
    }
    const qint64 end = store.time_at(samples - 1);
    // The final argument restricts the line to samples in that unit. The hour holds about 7200
    // samples, of which only the 1000 in unit 17 may be drawn, since mixing units would put a
    // false jump in the line.
    const QList<LineStretch> hour = ::reduced_line(store, LiveVariable::Pv, end - 3'600'000, end, 800, 17);
    QCOMPARE(hour.size(), 1);
    // A column gives at most two points, its lowest and highest, so the size is bound by the
    // chart's width and not by the number of samples.
    QVERIFY(hour[0].size() <= 2 * 800);
    // The line starts at the first sample in unit 17, not at the start of the hour.
    QCOMPARE(hour[0].first().x(), double(store.time_at(samples - 1000)));
    // The current has no unit, so the change of the flow's unit must not break its line: one
    // stretch, from the very start of the hour.
    const QList<LineStretch> current = ::reduced_line(store, LiveVariable::Current, end - 3'600'000, end, 800);
    QCOMPARE(current.size(), 1);
    QVERIFY(current[0].size() <= 2 * 800);
    QCOMPARE(current[0].first().x(), double(end - 3'600'000));
}

void TestMonitor::csv_number_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal comma") << 12.5f << "12,5";
    QTest::newRow("whole") << 25.0f << "25";
    // 0.1f widened to double is 0.10000000149..., so formatting it as a double would show digits
    // the device never sent.
    QTest::newRow("as the float reads, not its binary tail") << 0.1f << "0,1";
    QTest::newRow("large, without an exponent") << 1.0e6f << "1000000";
    QTest::newRow("small, without an exponent") << 1.0e-5f << "0,00001";
    QTest::newRow("negative") << -3.25f << "-3,25";
    QTest::newRow("every digit single precision holds") << 8.933333f << "8,933333";
}

void TestMonitor::csv_number()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(::csv_number(value), text);
}

void TestMonitor::csv_exact_bytes_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("hour");   // the local hour of 07:15 UTC
    // In POSIX TZ strings the offset counts westwards, so MSK-3 lies three hours ahead of UTC:
    // 07:15 becomes 10:15.
    QTest::newRow("east of Greenwich") << QByteArray("MSK-3") << "+03:00" << 10;
    // Three and a half hours behind UTC, 07:15 becomes 03:45. The half hour shows that minutes are
    // shifted as well, and the hour needs its leading zero.
    QTest::newRow("west of Greenwich, half an hour") << QByteArray("NST3:30") << "-03:30" << 3;
}

void TestMonitor::csv_exact_bytes()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, offset);
    QFETCH(int, hour);
    // Must be in force before monitor_csv turns the stored times into local ones, and stays so
    // until the test returns.
    const TimeZone zone(tz);
    SampleStore store;
    store.append({utc_ms(7, 15, 30, 250), electromag_values(8, 25.5, 12500, 154.32), 0x00});
    store.append({utc_ms(7, 15, 30, 750), std::nullopt, std::nullopt});
    store.append({utc_ms(7, 15, 31, 250), electromag_values(8.25, 26.125, 12500.5, 154.32), 0x48});

    const QString local = QStringLiteral("2025-03-14T%1:").arg(hour, 2, 10, QLatin1Char('0'));
    const QString minutes = hour == 3 ? QStringLiteral("45") : QStringLiteral("15");
    // The bytes start with the UTF-8 byte order mark, cells are split by semicolons and rows end
    // in CRLF. Seconds keep a point while values take a decimal comma. The silent sample still
    // gets its row: the time, then six empty cells, status included.
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF")
        + QStringLiteral("Время;Текущий расход, м³/ч;Объём прямого потока, м³;Объём обратного потока, м³;"
                         "Разница накопленных объёмов, м³;Ток, мА;Состояние прибора\r\n"
                         "%1%2:30.250%3;25,5;12500;154,32;12345,68;8;0x00\r\n"
                         "%1%2:30.750%3;;;;;;\r\n"
                         "%1%2:31.250%3;26,125;12500,5;154,32;12346,18;8,25;0x48\r\n")
              .arg(local, minutes, offset)
              .toUtf8();
    QCOMPARE(monitor_csv(store, electromag_live_columns()), expected);
}

void TestMonitor::csv_gives_a_changed_unit_its_own_column()
{
    SampleStore store;
    // The same column's flow arrives first in unit 19, then in unit 17. A single column could name
    // only one of them in its heading, so each unit gets its own and a row leaves the other's cell
    // empty.
    store.append({utc_ms(7, 0, 0, 0), electromag_values(8, 25, 100, 1, 19), std::nullopt});
    store.append({utc_ms(7, 0, 1, 0), electromag_values(8, 416.5, 100, 1, 17), std::nullopt});
    // mid(3) cuts off the byte order mark. The vortex columns have no place for QV, and SV, here
    // 100 - 1 = 99, is headed with the unit the sample carries, even though it is titled a
    // percentage.
    const QStringList lines = QString::fromUtf8(monitor_csv(store, vortex_live_columns()).mid(3)).split("\r\n");
    QCOMPARE(lines[0], QStringLiteral("Время;Текущий расход, м³/ч;Текущий расход, л/мин;Накопленный расход, м³;"
                                      "Процент от шкалы, м³;Ток, мА;Состояние прибора"));
    // Only the end of the row is compared, because the time in front of it depends on the zone of
    // the machine.
    QVERIFY2(lines[1].endsWith(";25;;100;99;8;"), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(";;416,5;100;99;8;"), qPrintable(lines[2]));
}

// A device may send fewer than four variables: those it did not send have no
// unit, no value and no point on the chart, and their CSV cells are empty.
void TestMonitor::variables_not_sent_stay_absent_data()
{
    QTest::addColumn<int>("variables");
    QTest::addColumn<QString>("cells");   // PV, TV, QV, SV, current
    QTest::newRow("one") << 1 << "25,5;;;;8";
    // Variables arrive in the order PV, SV, TV, QV, while the columns run PV, TV, QV, SV. With two
    // sent, the second value therefore lands in the fourth cell.
    QTest::newRow("two") << 2 << "25,5;;;2;8";
    QTest::newRow("three") << 3 << "25,5;3;;2;8";
    QTest::newRow("four") << 4 << "25,5;3;4;2;8";
}

void TestMonitor::variables_not_sent_stay_absent()
{
    QFETCH(int, variables);
    QFETCH(QString, cells);
    SampleStore store;
    // All four values are filled in whatever the count says, so a store that ignored the count
    // would show 2, 3 or 4 where nothing was sent.
    const LiveValues v{8, 19, 25.5, 43, 2, 43, 3, 43, 4, variables};
    store.append({utc_ms(7, 0, 0, 0), v, std::nullopt});
    store.append({utc_ms(7, 0, 1, 0), v, std::nullopt});
    QCOMPARE(store.at(0).values->variables, variables);
    // The order on the wire, so that n < variables tells whether a variable was sent.
    const LiveVariable order[] = {LiveVariable::Pv, LiveVariable::Sv, LiveVariable::Tv, LiveVariable::Qv};
    for (int n = 0; n < 4; ++n) {
        const bool sent = n < variables;
        QCOMPARE(store.unit_at(1, order[n]).has_value(), sent);
        // value_at marks an absent value by a number that is not finite, whereas value_of returns
        // an empty optional; both views must agree with the unit and the chart.
        QCOMPARE(std::isfinite(store.value_at(1, order[n])), sent);
        QCOMPARE(value_of(*store.at(1).values, order[n]).has_value(), sent);
        QCOMPARE(::reduced_line(store, order[n], 0, utc_ms(7, 0, 2, 0), 10).isEmpty(), !sent);
    }
    const QStringList lines = QString::fromUtf8(monitor_csv(store, electromag_live_columns()).mid(3)).split("\r\n");
    // Section 0 is the time and section 6 the status; the five between them are the cells under
    // test.
    QCOMPARE(lines[1].section(';', 1, 5), cells);
}

void TestMonitor::run_shares_the_port_session()
{
    MeterOnFlakyLink m;
    LiveMonitor monitor;
    QSignalSpy sampled(&monitor, &LiveMonitor::sampled);
    QSignalSpy ended(&monitor, &LiveMonitor::ended);
    // The options are the interval and the number of samples. Without an interval the requests
    // follow one another directly.
    QVERIFY(monitor.start(m.meter.device, {std::nullopt, 8}));
    QVERIFY(monitor.running());
    // One monitor runs once at a time: a second start is refused and leaves the first run going.
    QVERIFY(!monitor.start(m.meter.device, {}));

    // Meanwhile the driver on this thread still reads: its transaction takes
    // its turn on the session between two samples.
    QVERIFY(m.meter.device->read_command_3());
    QVERIFY(m.meter.log.messages().isEmpty());

    // The run may have ended while the driver waited for its reply.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QCOMPARE(ended.first().at(0).value<MonitorEnd>(), MonitorEnd::Counted);
    QCOMPARE(sampled.size(), 8);
    QCOMPARE(monitor.samples().size(), 8);
    QCOMPARE(monitor.missed(), 0);
    // Eight samples of the run and the one read by the driver in between, with no retries.
    QCOMPARE(m.flaky->exchanges, 9);
    // Only the session's thread touched the port.
    QCOMPARE(int(m.flaky->threads.size()), 1);
    QVERIFY(!m.flaky->threads.count(QThread::currentThread()));
    QVERIFY(monitor.samples().at(0).values->pv != monitor.samples().at(7).values->pv);
    for (int i = 1; i < 8; ++i)
        QVERIFY(monitor.samples().time_at(i) >= monitor.samples().time_at(i - 1));
    // Every frame reached the driver's log, on this thread.
    QCOMPARE(m.meter.log.frames().size(), 9);

    QVERIFY(!monitor.running());
    // After the run the driver reads again through the same session, and the port has still seen
    // only one thread.
    QVERIFY(m.meter.device->read_command_3());
    QCOMPARE(int(m.flaky->threads.size()), 1);
}

void TestMonitor::silence_is_reported_once_per_run_of_failures()
{
    MeterOnFlakyLink m;
    // Samples 2, 3, 4 and 7 go unanswered, each in three tries.
    const std::set<int> silent_samples{2, 3, 4, 7};
    // Exchanges count from 0. Samples 0 and 1 use exchanges 0 and 1, sample 2 uses 2 to 4, sample
    // 3 uses 5 to 7, sample 4 uses 8 to 10. Samples 5 and 6 are answered at 11 and 12, sample 7
    // fails at 13 to 15, and 16 and 17 serve the last two.
    m.flaky->silent = {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15};
    LiveMonitor monitor;
    QSignalSpy began(&monitor, &LiveMonitor::silence_began);
    QSignalSpy recovered(&monitor, &LiveMonitor::silence_ended);
    QSignalSpy ended(&monitor, &LiveMonitor::ended);
    monitor.start(m.meter.device, {std::nullopt, 10});
    QVERIFY(ended.wait(10000));

    // Unanswered samples keep their place in the store and count towards the ten asked for.
    QCOMPARE(monitor.samples().size(), 10);
    QCOMPARE(monitor.missed(), 4);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(bool(monitor.samples().at(i).values), !silent_samples.count(i));
    QCOMPARE(began.size(), 2);
    QCOMPARE(began.at(0).at(0).toString(), QStringLiteral("❌ Команда 3 не найдена в ответе"));
    QCOMPARE(recovered.size(), 2);
    // The signal tells how many samples the silence lasted, not how many tries: three samples
    // here, one in the second silence.
    QCOMPARE(recovered.at(0).at(0).toInt(), 3);
    QCOMPARE(recovered.at(1).at(0).toInt(), 1);
    // The driver's message once per silence; every exchange's frame, each try's.
    QCOMPARE(m.meter.log.messages(), QStringList(2, QStringLiteral("❌ Команда 3 не найдена в ответе")));
    // Six answered samples with one frame each and four silent ones with three: 6 + 12 = 18.
    QCOMPARE(m.meter.log.frames().size(), 18);
}

void TestMonitor::broken_link_ends_the_run()
{
    MeterOnFlakyLink m;
    m.flaky->break_at = 3;
    LiveMonitor monitor;
    QSignalSpy ended(&monitor, &LiveMonitor::ended);
    // With neither interval nor count, nothing but the break ends this run.
    monitor.start(m.meter.device, {});
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.first().at(0).value<MonitorEnd>(), MonitorEnd::LinkBroken);
    QCOMPARE(ended.first().at(1).toString(), QStringLiteral("Ошибка записи в порт: устройство отключено"));
    // Exchanges 0 to 2 succeed and the fourth breaks. A broken link is not silence: the failed
    // request adds no sample and is not counted as missed.
    QCOMPARE(monitor.samples().size(), 3);
    QCOMPARE(monitor.missed(), 0);
    QVERIFY(m.meter.log.messages().contains(
        QStringLiteral("❌ Ошибка при отправке команды 3: Ошибка записи в порт: устройство отключено")));
}

void TestMonitor::interval_spaces_the_samples()
{
    // The in-process line answers at once: only the interval spaces the samples.
    // The interval runs from one request to the next, and a sample is stamped
    // when its reply is in, so a slow reply followed by a quick one (a busy
    // machine) brings two neighbours closer than the interval. A reply always
    // comes before the next request, so samples two apart are never closer.
    MeterOnFlakyLink m;
    LiveMonitor monitor;
    QSignalSpy ended(&monitor, &LiveMonitor::ended);
    monitor.start(m.meter.device, {150, 5});
    QVERIFY(ended.wait(10000));
    QCOMPARE(monitor.samples().size(), 5);
    // Say requests go out at 0, 150 and 300 ms, and replies come at 140, 155 and 305. Neighbours
    // are then only 15 ms apart, but samples 0 and 2 are 165 apart: the first was in before the
    // second request, the third came after a further full interval.
    for (int i = 2; i < 5; ++i)
        QVERIFY(monitor.samples().time_at(i) - monitor.samples().time_at(i - 2) >= 150);
}

void TestMonitor::stop_ends_the_wait_between_samples()
{
    MeterOnFlakyLink m;
    LiveMonitor monitor;
    QSignalSpy sampled(&monitor, &LiveMonitor::sampled);
    QSignalSpy ended(&monitor, &LiveMonitor::ended);
    // With an hour between samples, the run can end within the ten seconds allowed below only if
    // stop() cuts the wait short.
    monitor.start(m.meter.device, {3'600'000, std::nullopt});
    QVERIFY(sampled.wait(10000));
    monitor.stop();
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.first().at(0).value<MonitorEnd>(), MonitorEnd::Stopped);
    // Stopping must not squeeze in one more request.
    QCOMPARE(monitor.samples().size(), 1);
}

void TestMonitor::destroying_the_monitor_leaves_the_port_working()
{
    MeterOnFlakyLink m;
    auto monitor = std::make_unique<LiveMonitor>();
    QSignalSpy sampled(monitor.get(), &LiveMonitor::sampled);
    monitor->start(m.meter.device, {});
    QVERIFY(sampled.wait(10000));
    // The monitor is destroyed in the middle of an endless run. The read that follows shows that
    // the session did not end with it and that no unfinished exchange blocks the port.
    monitor.reset();
    QVERIFY(m.meter.device->read_command_3());
}

void TestMonitor::real_port_serves_runs_and_reads_on_its_session()
{
    // Installed before the port is opened, so that warnings Qt gives about the serial port or its
    // use across threads are caught from the start.
    const QtWarnings warnings;
    sim::SimulatorProcess simulator({QStringLiteral("--device"), QStringLiteral("electromag"),
                                     QStringLiteral("--moving-flow")});
    QVERIFY(simulator.wait_for_link());
    const sim::State s = sim::factory_state(sim::DeviceKind::Electromag);
    LogRecorder log;
    std::shared_ptr<FlakyLink> flaky;
    // The opener wraps the real port in a FlakyLink and keeps a second reference to it, since the
    // session gives no other view here of which threads used the port.
    const auto session = PortSession::open(simulator.link_path(), [&flaky](const QString &path) {
        flaky = std::make_shared<FlakyLink>(std::make_shared<QSerialPortLink>(path));
        return flaky;
    });
    // The address is the simulator's factory type and id, so the driver speaks to the device that
    // the process simulates.
    auto driver =
        std::make_shared<ElectromagDevice>(s.device_type + s.device_id, session->link(), log.callback());
    QVERIFY(driver->read_command_3());

    // Twice, with reads of this thread's driver between the runs.
    for (int run = 0; run < 2; ++run) {
        LiveMonitor monitor;
        QSignalSpy ended(&monitor, &LiveMonitor::ended);
        monitor.start(driver, {std::nullopt, 4});
        QVERIFY(ended.wait(15000));
        QCOMPARE(ended.first().at(0).value<MonitorEnd>(), MonitorEnd::Counted);
        QCOMPARE(monitor.samples().size(), 4);
        QCOMPARE(monitor.missed(), 0);
        QVERIFY(monitor.samples().at(0).values->pv != monitor.samples().at(3).values->pv);
        // qWait keeps the event loop turning, so whatever the run still has queued for this thread
        // is handled before the direct read.
        QTest::qWait(100);
        QVERIFY(driver->read_command_3());
    }
    // The port was used on its session's thread alone.
    QCOMPARE(int(flaky->threads.size()), 1);
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    QVERIFY2(warnings.lines().isEmpty(), qPrintable(warnings.lines().join('\n')));
}

void TestMonitor::real_port_lost_ends_the_run()
{
    // Held by pointer so that the process can be ended while the run is still going.
    auto simulator = std::make_unique<sim::SimulatorProcess>(
        QStringList{QStringLiteral("--device"), QStringLiteral("electromag")});
    QVERIFY(simulator->wait_for_link());
    const sim::State s = sim::factory_state(sim::DeviceKind::Electromag);
    LogRecorder log;
    const auto session = PortSession::open(simulator->link_path(), open_link);
    auto driver =
        std::make_shared<ElectromagDevice>(s.device_type + s.device_id, session->link(), log.callback());
    LiveMonitor monitor;
    QSignalSpy sampled(&monitor, &LiveMonitor::sampled);
    QSignalSpy ended(&monitor, &LiveMonitor::ended);
    monitor.start(driver, {});
    // At least one sample must be in first, so that the loss strikes a working run and not its
    // opening.
    QVERIFY(sampled.wait(10000));
    simulator.reset();   // the terminal goes away, as an unplugged adapter does
    QVERIFY(ended.wait(15000));
    QCOMPARE(ended.first().at(0).value<MonitorEnd>(), MonitorEnd::LinkBroken);
    const QString reason = ended.first().at(1).toString();
    // Only the end of the text is fixed here; the part before the colon may vary with the step at
    // which the loss is noticed.
    QVERIFY2(reason.endsWith(QStringLiteral(": порт пропал: устройство отключено или недоступно")), qPrintable(reason));
}

// Runs the tests under a QCoreApplication: the signal spies need an event loop, but no display.
QTEST_GUILESS_MAIN(TestMonitor)
#include "test_monitor.moc"
