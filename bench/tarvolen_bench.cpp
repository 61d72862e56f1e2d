// tarvolen-bench: times detection, one command-3 transaction, both full reads
// and the monitor sampling as fast as the line allows over the real serial
// link against tarvolen-sim on a pseudo-terminal, and sets each time against
// the wire time of the bytes that crossed the line plus the simulator's
// turnaround per transaction; and the scan of a loop where nothing answers
// against the requests' wire time plus the first-byte time-out per polling
// address, and the scan of a loop of three meters against the same for its
// answered and unanswered polls. The full read through a HART-IP gateway on
// the loopback, over TCP and UDP, in transactions per second: no line paces
// it. Then the memory a day of the monitor's samples takes, the cost of the
// chart's line for the longest time window over such a day, and the time to
// read a full file of the journal of changes and export it. Last, the
// longest pause of the window's GUI thread while it connects to the meter,
// reads its service screen and makes the full read, against its goal. First
// of all, while the process is small, the reading of a journal of changes of
// 1 GB: records per second and the peak memory it took.
#include "devices/detection.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "hart/forwarding_link.h"
#include "hart/hartip_key.h"
#include "hart/hartip_link.h"
#include "hart/link_opener.h"
#include "hart/port_session.h"
#include "hart/qserialport_link.h"
#include "monitor/live_monitor.h"
#include "monitor/series_reduction.h"

#include "gui_pauses.h"
#include "journal_bench.h"
#include "sim_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int REPETITIONS = 5;
constexpr int TURNAROUND_MS = 30;
constexpr double BITS_PER_CHARACTER = 11;
constexpr double BAUD = 1200;
constexpr double ALLOWED_RATIO = 1.05;
// Below this the simulator has stopped pacing its line: the figure means nothing.
constexpr double LOWEST_RATIO = 0.98;
constexpr double GUI_PAUSE_GOAL_MS = 50;
// Of each byte the meter sends, as on a long cable in an electrically noisy plant.
constexpr double NOISE = 0.002;
constexpr int NOISY_READS = 20;

// Passes everything to the real link and counts what crossed it.
class CountingLink : public ForwardingLink {
public:
    explicit CountingLink(std::shared_ptr<HartLink> inner) : ForwardingLink(std::move(inner)) {}

    void write_all(const QByteArray &bytes) override
    {
        ForwardingLink::write_all(bytes);
        bytes_written += bytes.size();
        ++transactions;
    }
    LinkReply read_reply(int max_bytes) override
    {
        LinkReply reply = ForwardingLink::read_reply(max_bytes);
        bytes_read += reply.bytes.size();
        return reply;
    }
    void reset() { bytes_written = bytes_read = transactions = 0; }

    qint64 bytes_written = 0;
    qint64 bytes_read = 0;
    qint64 transactions = 0;
};


double wire_ms(qint64 bytes)
{
    return 1000.0 * double(bytes) * BITS_PER_CHARACTER / BAUD;
}

// What the line allows for the exchanges counted on the link.
using Limit = std::function<double(const CountingLink &)>;

double answered_limit(const CountingLink &link)
{
    return wire_ms(link.bytes_written + link.bytes_read) + double(link.transactions) * TURNAROUND_MS;
}

double unanswered_limit(const CountingLink &link)
{
    return wire_ms(link.bytes_written) + double(link.transactions) * (LinkTimeouts::DEFAULT_FIRST_BYTE_US / 1000.0);
}

struct Measurement {
    double measured_ms = 0;
    double limit_ms = 0;
    qint64 transactions = 0;
    qint64 bytes = 0;
    bool succeeded = true;

    double ratio() const { return measured_ms / limit_ms; }
};

// Runs `operation` REPETITIONS times; each run says whether it gave the
// expected result. Reports the run of median time, with its own limit and counts.
Measurement measure(CountingLink &link, const std::function<bool()> &operation, const Limit &limit = answered_limit)
{
    std::vector<Measurement> runs;
    bool all_succeeded = true;
    for (int run = 0; run < REPETITIONS; ++run) {
        link.reset();
        QElapsedTimer timer;
        timer.start();
        const bool ok = operation();
        Measurement m;
        m.measured_ms = timer.nsecsElapsed() / 1e6;
        all_succeeded = all_succeeded && ok;
        m.bytes = link.bytes_written + link.bytes_read;
        m.transactions = link.transactions;
        m.limit_ms = limit(link);
        runs.push_back(m);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Measurement &a, const Measurement &b) { return a.measured_ms < b.measured_ms; });
    Measurement median = runs[runs.size() / 2];
    median.succeeded = all_succeeded;
    return median;
}

bool report(const char *name, const Measurement &m)
{
    const bool within = m.succeeded && m.ratio() <= ALLOWED_RATIO && m.ratio() >= LOWEST_RATIO;
    const char *verdict = !m.succeeded                ? "   WRONG RESULT"
                          : m.ratio() > ALLOWED_RATIO ? "   TOO SLOW"
                          : m.ratio() < LOWEST_RATIO  ? "   FASTER THAN THE LINE: simulator not pacing"
                                                      : "";
    std::printf("%-34s measured %8.1f ms   limit %8.1f ms   ratio %.2f   (%lld transactions, %lld bytes)%s\n",
                name, m.measured_ms, m.limit_ms, m.ratio(), static_cast<long long>(m.transactions),
                static_cast<long long>(m.bytes), verdict);
    std::fflush(stdout);
    return within;
}

void quiet(const std::optional<QString> &, const QString &) {}

constexpr int MONITOR_SAMPLES = 20;

// One run of the monitor, as fast as the line allows, to its count.
bool monitor_run(const std::shared_ptr<BaseDevice> &driver)
{
    LiveMonitor monitor;
    QEventLoop loop;
    QObject::connect(&monitor, &LiveMonitor::ended, &loop, &QEventLoop::quit);
    monitor.start(driver, {std::nullopt, MONITOR_SAMPLES});
    loop.exec();
    return monitor.samples().size() == MONITOR_SAMPLES && monitor.missed() == 0;
}

// A day of samples at the rate the line allows, each `sample_ms` apart: the
// store's size, and the time to reduce the last hour to a chart line.
void report_a_day_of_samples(double sample_ms)
{
    const int samples = int(86'400'000 / sample_ms);
    SampleStore store;
    for (int i = 0; i < samples; ++i) {
        const double flow = 25 + 5 * (i % 360) / 360.0;
        store.append({qint64(i * sample_ms), LiveValues{8 + flow / 10, 19, flow, 43, 12345.68, 43, 12500 + i / 1e3,
                                                        43, 154.32},
                      quint8(0)});
    }
    const qint64 end = store.time_at(samples - 1);
    QElapsedTimer timer;
    timer.start();
    const QList<LineStretch> line = reduced_line(store, LiveVariable::Pv, end - 3'600'000, end, 1000, 19);
    const double reduce_ms = timer.nsecsElapsed() / 1e6;
    std::printf("a day of monitor samples at that rate: %d samples, %.1f MB in the store; the chart's line for the "
                "last hour (%lld points at 1000 columns) made in %.2f ms\n",
                samples, double(store.memory_bytes()) / (1024 * 1024),
                static_cast<long long>(line.isEmpty() ? 0 : line[0].size()), reduce_ms);
}

// The simulator's port as the program opens it: a session whose link passes
// through the counting wrapper.
struct BenchPort {
    std::shared_ptr<PortSession> session;
    std::shared_ptr<CountingLink> counted;   // used on the session's thread; read between runs
};

// The key of the secured gateway the bench runs: the simulator's and the link's.
const HartIpKey BENCH_KEY{"bench", QByteArray::fromHex("00112233445566778899aabbccddeeff")};

// Opens the simulator's port, or its HART-IP gateway through `scheme`
// ("hartip", "hartip+udp", and secured "hartips", "hartips+udp" with
// BENCH_KEY, kept nowhere); nothing on failure.
std::optional<BenchPort> open_port(sim::SimulatorProcess &simulator, const char *device, const char *scheme = nullptr)
{
    const bool hartip = scheme != nullptr;
    if (!simulator.wait_for_link()) {
        std::fprintf(stderr, "tarvolen-bench: tarvolen-sim (%s) did not put its link in place\n", device);
        return std::nullopt;
    }
    const QString where = hartip ? QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(simulator.hartip_port())
                                 : simulator.link_path();
    BenchPort port;
    try {
        port.session = PortSession::open(where, [&port, hartip](const QString &path) {
            std::shared_ptr<HartLink> link;
            if (!hartip)
                link = std::make_shared<QSerialPortLink>(path);
            else if (const HartIpAddress address = parse_hartip_address(path); address.secure)
                link = std::make_shared<HartIpLink>(address, HartIpTimeouts{}, hart::RetryLimits{}, BENCH_KEY);
            else
                link = open_link(path);
            port.counted = std::make_shared<CountingLink>(link);
            return port.counted;
        });
    } catch (const LinkError &e) {
        std::fprintf(stderr, "tarvolen-bench: %s\n", e.what());
        return std::nullopt;
    }
    return port;
}

// The electromagnetic full read through a HART-IP gateway on the loopback:
// no line paces it, so its time is the meter's (its turnaround per
// transaction) and the program's; reported as transactions per second.
// Returns the time measured, nothing when the gateway did not answer.
std::optional<double> report_full_read_over_hartip(const char *transport, const BenchPort &port)
{
    ElectromagExpDevice service(std::nullopt, port.session->link(), quiet);
    if (!service.identify_device()) {
        std::fprintf(stderr, "tarvolen-bench: the HART-IP gateway did not answer\n");
        return std::nullopt;
    }
    const Measurement m = measure(*port.counted, [&] {
        const ElectromagFullRead r = service.read_all_data();
        return r.errors.isEmpty() && r.data.extra.empty_pipe_diag.has_value();
    });
    const double turnaround_ms = double(m.transactions) * TURNAROUND_MS;
    std::printf("full read over %-12s       measured %8.1f ms   %.1f transactions/s   (%lld transactions; the "
                "meter's turnaround %.0f ms of it)%s\n",
                transport, m.measured_ms, m.transactions * 1000.0 / m.measured_ms,
                static_cast<long long>(m.transactions), turnaround_ms, m.succeeded ? "" : "   WRONG RESULT");
    std::fflush(stdout);
    return m.measured_ms;
}

// The electromagnetic full read through a line that corrupts each byte the
// meter sends with probability NOISE, NOISY_READS times: the mean time against
// the clean read's, the requests sent again, and the share of the read's
// steps that came. Not held to a limit: what it costs depends on where the
// noise falls.
void report_noisy_full_read(const Measurement &clean)
{
    sim::SimulatorProcess simulator({"--device", "electromag", "--turnaround-ms", QString::number(TURNAROUND_MS),
                                     "--noise", QString::number(NOISE), "--seed", "1"});
    const auto port = open_port(simulator, "electromag, noisy");
    if (!port)
        return;
    ElectromagExpDevice service(std::nullopt, port->session->link(), quiet);
    if (!service.identify_device()) {
        std::fprintf(stderr, "tarvolen-bench: the noisy simulator did not answer\n");
        return;
    }
    CountingLink &counted = *port->counted;
    counted.reset();
    int came = 0;
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < NOISY_READS; ++run)
        came += ElectromagExpDevice::FULL_READ_STEPS - int(service.read_all_data().errors.size());
    const double mean_ms = timer.nsecsElapsed() / 1e6 / NOISY_READS;
    std::printf("full read on a noisy line (p = %g)  mean of %d %8.1f ms   clean %8.1f ms   ratio %.2f   "
                "(%lld requests sent again); values that came: %.1f %%\n",
                NOISE, NOISY_READS, mean_ms, clean.measured_ms, mean_ms / clean.measured_ms,
                static_cast<long long>(counted.transactions - NOISY_READS * clean.transactions),
                100.0 * came / (NOISY_READS * ElectromagExpDevice::FULL_READ_STEPS));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // The window is measured without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Run of median time out of %d each; limit = (request + reply bytes) x %g bits / %g baud "
                "+ %d ms turnaround, per transaction; where nothing answers, request bytes x %g bits / %g baud "
                "+ %lld ms first-byte time-out, per transaction\n",
                REPETITIONS, BITS_PER_CHARACTER, BAUD, TURNAROUND_MS, BITS_PER_CHARACTER, BAUD,
                static_cast<long long>(LinkTimeouts::DEFAULT_FIRST_BYTE_US / 1000));

    if (!report_journal_reading())
        return 1;

    bool all_within = true;
    {
        sim::SimulatorProcess simulator({"--device", "electromag", "--turnaround-ms", QString::number(TURNAROUND_MS)});
        const auto port = open_port(simulator, "electromag");
        if (!port)
            return 1;
        const auto link = port->session->link();
        CountingLink &counted = *port->counted;
        ElectromagDevice probe(std::nullopt, link, quiet);
        all_within &= report("detection at polling address 0",
                             measure(counted, [&] { return probe.identify_device().has_value(); }));
        all_within &= report("command 3",
                             measure(counted, [&] { return probe.read_command_3().has_value(); }));
        const auto driver = std::make_shared<ElectromagDevice>(probe.address, link, quiet);
        const Measurement monitor = measure(counted, [&] { return monitor_run(driver); });
        all_within &= report("monitor, 20 samples back to back", monitor);
        std::printf("%-34s %.3f samples/s against the line's %.3f samples/s\n", "", MONITOR_SAMPLES * 1000 / monitor.measured_ms,
                    MONITOR_SAMPLES * 1000 / monitor.limit_ms);
        report_a_day_of_samples(monitor.limit_ms / MONITOR_SAMPLES);
        report_a_full_journal();
        ElectromagExpDevice service(probe.address, link, quiet);
        const Measurement clean = measure(counted, [&] {
            const ElectromagFullRead r = service.read_all_data();
            return r.errors.isEmpty() && r.data.extra.empty_pipe_diag.has_value();
        });
        all_within &= report("electromagnetic full read", clean);
        report_noisy_full_read(clean);
    }
    {
        sim::SimulatorProcess simulator({"--device", "vortex", "--turnaround-ms", QString::number(TURNAROUND_MS)});
        const auto port = open_port(simulator, "vortex");
        if (!port)
            return 1;
        const auto link = port->session->link();
        CountingLink &counted = *port->counted;
        VortexExpDevice device(std::nullopt, link, quiet);
        if (!device.identify_device()) {
            std::fprintf(stderr, "tarvolen-bench: the vortex simulator did not answer\n");
            return 1;
        }
        all_within &= report("vortex full read", measure(counted, [&] {
                                 const VortexFullRead r = device.read_all_data();
                                 return r.errors.isEmpty() && r.data.media.gas_temperature.has_value();
                             }));
    }

    {
        sim::SimulatorProcess simulator({"--device", "electromag", "--silent", "0"});
        const auto port = open_port(simulator, "silent");
        if (!port)
            return 1;
        const auto link = port->session->link();
        CountingLink &counted = *port->counted;
        ElectromagDevice probe(std::nullopt, link, quiet);
        all_within &= report("scan of a loop with no instrument", measure(counted, [&] {
                                 return !probe.identify_device().has_value() && counted.transactions == 16;
                             }, unanswered_limit));
    }

    {
        sim::SimulatorProcess simulator({"--device", "electromag@1", "--device", "vortex@4", "--device",
                                         "electromag@9", "--turnaround-ms", QString::number(TURNAROUND_MS)});
        const auto port = open_port(simulator, "loop of three");
        if (!port)
            return 1;
        const auto link = port->session->link();
        CountingLink &counted = *port->counted;
        // Three polls answered, the other thirteen waited out to the first-byte time-out.
        constexpr int ANSWERED = 3;
        const Limit loop_limit = [](const CountingLink &l) {
            return wire_ms(l.bytes_written + l.bytes_read) + ANSWERED * TURNAROUND_MS
                   + double(l.transactions - ANSWERED) * (LinkTimeouts::DEFAULT_FIRST_BYTE_US / 1000.0);
        };
        all_within &= report("scan of a loop with three meters", measure(counted, [&] {
                                 std::vector<Detection> found;
                                 scan_loop(link, quiet, HIGHEST_HART5_POLL_ADDRESS, found);
                                 return found.size() == ANSWERED && counted.transactions == 16;
                             }, loop_limit));
    }

    // The same full read in version 1 and in version 2 (TLS, DTLS), in one run.
    std::map<QString, double> hartip_ms;
    for (const char *transport : {"hartip", "hartip+udp", "hartips", "hartips+udp"}) {
        QStringList arguments{"--device", "electromag", "--turnaround-ms", QString::number(TURNAROUND_MS)};
        if (QString::fromLatin1(transport).startsWith(QLatin1String("hartips")))
            arguments << "--hartip-psk"
                      << QStringLiteral("%1:%2").arg(QString::fromUtf8(BENCH_KEY.identity),
                                                     QString::fromLatin1(BENCH_KEY.key.toHex()));
        sim::SimulatorProcess gateway(arguments, sim::OnHartIp{});
        const auto port = open_port(gateway, "HART-IP gateway", transport);
        if (!port)
            return 1;
        if (const auto ms = report_full_read_over_hartip(transport, *port))
            hartip_ms[QString::fromLatin1(transport)] = *ms;
    }
    if (hartip_ms.size() == 4)
        std::printf("full read over HART-IP version 2 against version 1: TCP with TLS %.2f times, UDP with DTLS "
                    "%.2f times\n",
                    hartip_ms["hartips"] / hartip_ms["hartip"], hartip_ms["hartips+udp"] / hartip_ms["hartip+udp"]);

    {
        const GuiPauses pauses = measure_gui_pauses(QStringLiteral("electromag"));
        if (!pauses.completed) {
            std::fprintf(stderr, "tarvolen-bench: the window's run failed: %s\n", qPrintable(pauses.failure));
            return 1;
        }
        const bool within_goal = pauses.longest_ms <= GUI_PAUSE_GOAL_MS;
        std::printf("window: longest pause of the GUI thread during connect + full read %.1f ms (during %s), "
                    "goal %.0f ms%s\n",
                    pauses.longest_ms, qPrintable(pauses.longest_during), GUI_PAUSE_GOAL_MS,
                    within_goal ? "" : "   ABOVE THE GOAL");
        all_within &= within_goal;
    }

    std::printf(all_within ? "Every ratio is within %.2f to %.2f, the window's pause within its goal.\n"
                           : "NOT every ratio is within %.2f to %.2f, or the window's pause not within its goal.\n",
                LOWEST_RATIO, ALLOWED_RATIO);
    return all_within ? 0 : 1;
}
