#include "hart/link_settings.h"

#include "utils/console.h"

#include <QSettings>

namespace {

constexpr int LOWEST_MS = 100;
constexpr int HIGHEST_MS = 60'000;

qint64 timeout_us(const QSettings &settings, const QString &key, qint64 default_us)
{
    if (!settings.contains(key))
        return default_us;
    bool ok = false;
    const int ms = settings.value(key).toString().trimmed().toInt(&ok);
    if (ok && ms >= LOWEST_MS && ms <= HIGHEST_MS)
        return qint64(ms) * 1000;
    console_print(QStringLiteral("[WARNING] Настройка %1 = «%2» не принята (нужно целое число мс от %3 до %4); "
                                 "действует %5 мс")
                      .arg(key, settings.value(key).toString())
                      .arg(LOWEST_MS)
                      .arg(HIGHEST_MS)
                      .arg(default_us / 1000));
    return default_us;
}

} // namespace

LinkTimeouts link_timeouts(const QSettings &settings)
{
    LinkTimeouts timeouts;
    timeouts.read_us = timeout_us(settings, QStringLiteral("link/read_timeout_ms"), LinkTimeouts::DEFAULT_READ_US);
    timeouts.first_byte_us = timeout_us(settings, QStringLiteral("link/first_byte_timeout_ms"),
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
