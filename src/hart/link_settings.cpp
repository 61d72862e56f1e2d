#include "hart/link_settings.h"

#include "utils/console.h"

#include <QSettings>

namespace {

struct Bounds {
    int lowest;
    int highest;
    const char *unit;   // after the number in the warning, e.g. " мс"; may be empty
};

constexpr Bounds TIMEOUT_MS{100, 60'000, " мс"};
constexpr Bounds RETRIES{0, 5, ""};
constexpr Bounds BUSY_PAUSE_MS{0, 5'000, " мс"};
constexpr Bounds DELAYED_LIMIT_MS{1'000, 600'000, " мс"};

// The whole number under `key`; the default when it is absent or out of bounds,
// then with a warning line.
int whole_setting(const QSettings &settings, const QString &key, const Bounds &bounds, int default_value)
{
    if (!settings.contains(key))
        return default_value;
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    if (ok && value >= bounds.lowest && value <= bounds.highest)
        return value;
    const QString unit = QString::fromUtf8(bounds.unit);
    console_print(QStringLiteral("[WARNING] Настройка %1 = «%2» не принята (нужно целое число%3 от %4 до %5); "
                                 "действует %6%3")
                      .arg(key, settings.value(key).toString(), unit)
                      .arg(bounds.lowest)
                      .arg(bounds.highest)
                      .arg(default_value));
    return default_value;
}

qint64 ms_setting_us(const QSettings &settings, const QString &key, const Bounds &bounds, qint64 default_us)
{
    return qint64(whole_setting(settings, key, bounds, int(default_us / 1000))) * 1000;
}

} // namespace

LinkTimeouts link_timeouts(const QSettings &settings)
{
    LinkTimeouts timeouts;
    timeouts.read_us = ms_setting_us(settings, QStringLiteral("link/read_timeout_ms"), TIMEOUT_MS,
                                     LinkTimeouts::DEFAULT_READ_US);
    timeouts.first_byte_us = ms_setting_us(settings, QStringLiteral("link/first_byte_timeout_ms"), TIMEOUT_MS,
                                           LinkTimeouts::DEFAULT_FIRST_BYTE_US);
    if (timeouts.first_byte_us > timeouts.read_us) {
        console_print(QStringLiteral("[WARNING] Настройка link/first_byte_timeout_ms больше link/read_timeout_ms; "
                                     "действуют %1 и %2 мс")
                          .arg(LinkTimeouts::DEFAULT_FIRST_BYTE_US / 1000)
                          .arg(LinkTimeouts::DEFAULT_READ_US / 1000));
        timeouts = LinkTimeouts{};
    }
    return timeouts;
}

hart::RetryLimits retry_limits(const QSettings &settings)
{
    using hart::RetryLimits;
    RetryLimits limits;
    limits.retries = whole_setting(settings, QStringLiteral("link/retries"), RETRIES, RetryLimits::DEFAULT_RETRIES);
    limits.busy_pause_us = ms_setting_us(settings, QStringLiteral("link/busy_pause_ms"), BUSY_PAUSE_MS,
                                         RetryLimits::DEFAULT_BUSY_PAUSE_US);
    limits.delayed_limit_us = ms_setting_us(settings, QStringLiteral("link/delayed_response_limit_ms"),
                                            DELAYED_LIMIT_MS, RetryLimits::DEFAULT_DELAYED_LIMIT_US);
    return limits;
}
