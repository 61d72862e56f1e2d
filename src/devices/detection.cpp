#include "devices/detection.h"

#include "devices/electromag_device.h"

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
