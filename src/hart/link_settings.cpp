/*
 * Turns the program's settings into the time-out and retry structures the links are built with.
 * Values are stored in milliseconds and used in microseconds; each passes through one bounded read
 * that falls back to a default. Only the serial time-outs are also checked against each other.
 */
#include "hart/link_settings.h"

#include "utils/console.h"
#include "utils/whole_setting.h"

#include <QSettings>

namespace {

constexpr SettingBounds TIMEOUT_MS{100, 60'000, " мс"};
constexpr SettingBounds RETRIES{0, 5, ""};
constexpr SettingBounds BUSY_PAUSE_MS{0, 5'000, " мс"};
constexpr SettingBounds DELAYED_LIMIT_MS{1'000, 600'000, " мс"};
constexpr SettingBounds INACTIVITY_MS{1'000, 3'600'000, " мс"};

// The default is given in microseconds and divided down for the lookup. The result is widened
// before it is multiplied: the largest inactivity time, 3,600,000 ms, is 3,600,000,000 us, which
// does not fit a 32-bit int.
qint64 ms_setting_us(const QSettings &settings, const QString &key, const SettingBounds &bounds, qint64 default_us)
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
    // Each value can be within bounds and the pair still contradict itself, for example 3000 ms
    // for the first byte and 2000 ms for the whole read. Equal values pass. With one key absent,
    // the other is compared with a default.
    if (timeouts.first_byte_us > timeouts.read_us) {
        console_print(QStringLiteral("[WARNING] Настройка link/first_byte_timeout_ms больше link/read_timeout_ms; "
                                     "действуют %1 и %2 мс")
                          .arg(LinkTimeouts::DEFAULT_FIRST_BYTE_US / 1000)
                          .arg(LinkTimeouts::DEFAULT_READ_US / 1000));
        // Both values are replaced, since keeping either one could leave the pair inconsistent
        // with the other's default.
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

HartIpTimeouts hartip_timeouts(const QSettings &settings)
{
    HartIpTimeouts timeouts;
    timeouts.connect_us = ms_setting_us(settings, QStringLiteral("link/hartip_connect_timeout_ms"), TIMEOUT_MS,
                                        HartIpTimeouts::DEFAULT_CONNECT_US);
    timeouts.reply_us = ms_setting_us(settings, QStringLiteral("link/hartip_reply_timeout_ms"), TIMEOUT_MS,
                                      HartIpTimeouts::DEFAULT_REPLY_US);
    timeouts.inactivity_us = ms_setting_us(settings, QStringLiteral("link/hartip_inactivity_ms"), INACTIVITY_MS,
                                           HartIpTimeouts::DEFAULT_INACTIVITY_US);
    return timeouts;
}
