/*
 * Finds instruments on a link before their family is known, using a short-lived probe driver that
 * polls with command 0. detect_instrument stops at the first address that identifies itself, while
 * scan_loop asks address after address through detect_instrument_at and gathers all that answer.
 * Both ways end in detection_of, which picks the family from the device type code and pairs it
 * with the long address the probe stored.
 */
#include "devices/detection.h"

#include "devices/base_device.h"
#include "utils/whole_setting.h"

#include <QSettings>
#include <algorithm>

std::optional<QString> driver_switch_line(DriverClass chosen, const DeviceIdentity &identity)
{
    if (chosen == DriverClass::Electromag)
        return std::nullopt;
    // A generic device is described by its numeric codes, since its type code has no family of its
    // own to name it.
    if (chosen == DriverClass::Generic)
        return QStringLiteral("ℹ️ Подключен прибор HART: %1 — программа знает только его универсальные команды")
            .arg(hart_device_codes(identity));
    return QStringLiteral("ℹ️ Подключен расходомер %1").arg(model_label(identity.device_id));
}

namespace {

// What polls the addresses before any family is known: a driver of no family,
// which sends command 0 and nothing of any family's own.
class DetectionProbe : public BaseDevice {
public:
    // The family value is a mere placeholder, and the null repeat rule declares that the probe has
    // no device-specific commands.
    DetectionProbe(std::shared_ptr<HartLink> link, LogCallback log)
        : BaseDevice({DriverClass(), nullptr}, std::nullopt, std::move(link), std::move(log))
    {
    }

    QString model_name() const override { return QString(); }
    const UnitGroups &unit_groups() const override
    {
        // Static because the caller gets a reference, which must outlive this call.
        static const UnitGroups none;
        return none;
    }
};

// The family the device type chooses; another maker's device is named by its codes.
Detection detection_of(DeviceIdentity identity, const QByteArray &address)
{
    const DriverClass family = driver_class_for(identity.device_id);
    // The poll has already filled in a label from the type code alone, "ID …" for an unknown one;
    // here the maker's codes replace it.
    if (family == DriverClass::Generic)
        identity.model = model_label(identity);
    return Detection{identity, family, address};
}

} // namespace

std::optional<Detection> detect_instrument(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                           const std::function<void(int address)> &before_poll)
{
    DetectionProbe probe(link, log);
    const std::optional<DeviceIdentity> identity = probe.poll_addresses(before_poll);
    // A successful poll sets both the identity and the address; both are tested because both are
    // dereferenced below.
    if (!identity || !probe.address)
        return std::nullopt;
    return detection_of(*identity, *probe.address);
}

void scan_loop(const std::shared_ptr<HartLink> &link, const LogCallback &log, int highest,
               std::vector<Detection> &found, const std::function<bool(int address)> &go_on)
{
    // The cap keeps addresses within 0 to 63: a `highest` of 100 ends at 63, and a negative one
    // polls nothing.
    for (int address = 0; address <= std::min(highest, HIGHEST_POLL_ADDRESS); ++address) {
        if (go_on && !go_on(address))
            return;
        // A fresh probe serves each address, so no long address carries over from the meter
        // before.
        if (std::optional<Detection> detection = detect_instrument_at(link, log, address))
            found.push_back(std::move(*detection));
    }
}

std::optional<Detection> detect_instrument_at(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                              int poll_address)
{
    DetectionProbe probe(link, log);
    const std::optional<DeviceIdentity> identity = probe.poll_address(poll_address);
    if (!identity || !probe.address)
        return std::nullopt;
    return detection_of(*identity, *probe.address);
}

int highest_poll_address(const QSettings &settings)
{
    // The fallback is the HART 5 limit of 15, so addresses above it are scanned when the setting
    // asks for them.
    return whole_setting(settings, QStringLiteral("link/highest_poll_address"),
                         {HIGHEST_HART5_POLL_ADDRESS, HIGHEST_POLL_ADDRESS, ""}, HIGHEST_HART5_POLL_ADDRESS);
}
