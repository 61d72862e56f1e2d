#include "headless/loop_test_command.h"

#include "devices/device_map.h"
#include "devices/fixed_current.h"
#include "hart/link_opener.h"
#include "headless/password_command.h"
#include "headless/stop_signal.h"
#include "utils/console.h"
#include "utils/number_text.h"

#include <QEventLoop>
#include <QSettings>
#include <QTimer>

namespace {

constexpr double LONGEST_HOLD_S = 3600;

// Waits `ms`, or less when a stop is asked; whether a stop was asked.
bool hold(int ms, bool &stopped, const StopSignal &on_stop)
{
    if (stopped)
        return true;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    on_stop([&loop, &stopped] {
        stopped = true;
        loop.quit();
    });
    loop.exec();
    on_stop([&stopped] { stopped = true; });
    return stopped;
}

} // namespace

HeadlessOutcome headless_loop_test(const LoopTestRequest &request, const LinkOpener &open_link,
                                   const StopSignal &on_stop)
{
    bool stopped = false;
    on_stop([&stopped] { stopped = true; });
    auto found = find_meter_on_port(request.port, open_link, messages_to_stderr, request.address);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found)) {
        on_stop([] {});
        return *failed;
    }
    const FoundMeter &meter = std::get<FoundMeter>(found);
    const std::unique_ptr<BaseDevice> driver =
        make_driver(meter.family, meter.address, meter.link, messages_to_stderr);
    driver->journal = headless_journal(meter, request.port);
    print_result(fixed_current_notice());

    FixedCurrent current(*driver, QStringLiteral("Проверка токовой петли"));
    int refused = 0;
    int done = 0;
    bool port_lost = false;
    for (const double value : request.currents) {
        if (stopped)
            break;
        const CurrentStep step = current.fix(value);
        ++done;
        if (!step.outcome.applied()) {
            port_lost = step.outcome.kind == WriteOutcome::Unknown || step.outcome.kind == WriteOutcome::NotSent;
            if (!port_lost)
                ++refused;
            print_result(QStringLiteral("❌ %1: %2").arg(milliamperes_text(value), step.outcome.reason));
            break;
        }
        print_result(fixed_current_line(value, step));
        if (hold(request.hold_ms, stopped, on_stop))
            break;
    }

    const CurrentStep left = current.leave();
    on_stop([] {});
    meter.session->close();
    if (current.may_be_fixed()) {
        print_result(still_fixed_warning(left.outcome.reason));
        return {EXIT_FAILED, QStringLiteral("выход из режима фиксированного тока не подтверждён: %1")
                                 .arg(left.outcome.reason)};
    }
    if (left.outcome.applied())
        print_result(fixed_current_left_line());
    if (port_lost)
        return {EXIT_PARTLY_FAILED, QStringLiteral("проверка прервана: порт пропал")};
    if (refused > 0)
        return {EXIT_PARTLY_FAILED, QStringLiteral("прибор не зафиксировал ток")};
    if (done < request.currents.size() || stopped)
        return {EXIT_PARTLY_FAILED,
                QStringLiteral("проверка прервана: пройдено значений %1 из %2").arg(done).arg(request.currents.size())};
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_loop_test(const OptionValues &values)
{
    LoopTestRequest request;
    request.port = values.value(QStringLiteral("port"));
    if (request.port.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("--loop-test требует --port ПОРТ (см. --help)")};
    const auto address = chosen_address(values);
    if (const auto *wrong = std::get_if<HeadlessOutcome>(&address))
        return *wrong;
    request.address = std::get<std::optional<int>>(address);
    for (const QString &text : values.value(QStringLiteral("loop-test")).split(QLatin1Char(','))) {
        const std::optional<double> value = parse_number(text.trimmed());
        if (!value)
            return {EXIT_WRONG_USAGE, QStringLiteral("--loop-test: «%1» — не число (значения через запятую, "
                                                     "дробная часть через точку: 4,12.5,20)")
                                          .arg(text.trimmed())};
        if (const std::optional<QString> refusal = fixed_current_refusal(*value))
            return {EXIT_WRONG_USAGE, QStringLiteral("--loop-test: %1").arg(*refusal)};
        request.currents << *value;
    }
    if (values.is_set(QStringLiteral("hold"))) {
        const std::optional<double> seconds = parse_number(values.value(QStringLiteral("hold")));
        if (!seconds || *seconds < 0 || *seconds > LONGEST_HOLD_S)
            return {EXIT_WRONG_USAGE, QStringLiteral("--hold: секунд от 0 до %1").arg(LONGEST_HOLD_S)};
        request.hold_ms = int(*seconds * 1000);
    }
    QSettings settings;
    if (const auto refused = service_level_refusal(settings, values.is_set(PASSWORD_STDIN_OPTION)))
        return *refused;
    return headless_loop_test(request, open_link, call_on_stop_signal);
}
