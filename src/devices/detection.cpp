#include "devices/detection.h"

#include "devices/electromag_device.h"
#include "utils/whole_setting.h"

#include <QSettings>

std::optional<QString> driver_switch_line(DriverClass chosen, const DeviceIdentity &identity)
{
    if (chosen == DriverClass::Electromag)
        return std::nullopt;
    return QStringLiteral("ℹ️ Подключен расходомер %1").arg(model_label(identity.device_id));
}

std::optional<Detection> detect_instrument(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                           const std::function<void(int address)> &before_poll)
{
    ElectromagDevice probe(nullptr, std::nullopt, link, log);
    const std::optional<DeviceIdentity> identity = probe.poll_addresses(before_poll);
    if (!identity || !probe.address)
        return std::nullopt;
    return Detection{*identity, driver_class_for(identity->device_id), *probe.address};
}

namespace {

std::vector<Detection> detections_at(const std::shared_ptr<HartLink> &link, const LogCallback &log, int lowest,
                                     int highest, const std::function<bool(int address)> &go_on)
{
    ElectromagDevice probe(nullptr, std::nullopt, link, log);
    std::vector<Detection> found;
    for (const DeviceIdentity &identity : probe.poll_every_address(lowest, highest, go_on)) {
        const QByteArray address = QByteArray::fromHex(identity.long_addr_hex.toLatin1());
        found.push_back({identity, driver_class_for(identity.device_id), address});
    }
    return found;
}

} // namespace

std::vector<Detection> scan_loop(const std::shared_ptr<HartLink> &link, const LogCallback &log, int highest,
                                 const std::function<bool(int address)> &go_on)
{
    return detections_at(link, log, 0, highest, go_on);
}

std::optional<Detection> detect_instrument_at(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                              int poll_address)
{
    std::vector<Detection> found = detections_at(link, log, poll_address, poll_address, {});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

int highest_poll_address(const QSettings &settings)
{
    return whole_setting(settings, QStringLiteral("link/highest_poll_address"),
                         {HIGHEST_HART5_POLL_ADDRESS, HIGHEST_POLL_ADDRESS, ""}, HIGHEST_HART5_POLL_ADDRESS);
}
