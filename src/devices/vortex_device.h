#pragma once

#include "devices/base_device.h"
#include "devices/vortex_specific.h"

// The vortex flowmeter at the user level.
class VortexDevice : public VortexSpecificMixin, public BaseDevice {
public:
    VortexDevice(std::optional<QByteArray> address,
                 std::shared_ptr<HartLink> serial_conn, LogCallback log_callback = {})
        : BaseDevice({DriverClass::Vortex, &vortex_command_repeat, true, true, true, 4}, std::move(address), std::move(serial_conn), std::move(log_callback))
    {
    }

    static inline const CodeTable &DN_price_table = dn_price_codes();
    static inline const UnitGroups &UNIT_GROUPS = vortex_unit_groups();

    QString model_name() const override { return QStringLiteral("Кредан-А"); }
    const UnitGroups &unit_groups() const override { return UNIT_GROUPS; }

    // The device-specific commands run on this driver's transaction.
    std::optional<Response> send_command(int command, const QByteArray &data = {}) override
    {
        return BaseDevice::send_command(command, data);
    }

    std::optional<Response> write_damping(double damping_time) { return send_damping(damping_time); }
    using BaseDevice::read_tag_descriptor_date;
    using BaseDevice::write_tag_descriptor_date;
    using BaseDevice::read_message;
    using BaseDevice::read_sensor_coeff;
    using BaseDevice::read_dn;
};
