#pragma once

#include "devices/base_device.h"

// What both electromagnetic drivers offer: the code tables, the unit groups,
// the universal commands of this meter and its byte and float slots.
class ElectromagFamilyDevice : public BaseDevice {
public:
    static inline const CodeTable &pulse_price_table = pulse_price_codes();
    static inline const CodeTable &dmf_price_table = dmf_price_codes();
    static inline const CodeTable &DN_price_table = dn_price_codes();
    static inline const UnitGroups &UNIT_GROUPS = electromag_unit_groups();

    const UnitGroups &unit_groups() const override { return UNIT_GROUPS; }

    using BaseDevice::send_raw;
    std::optional<Response> write_command_34(double damping_value) { return send_damping(damping_value); }
    using BaseDevice::write_tag_serial;

    using BaseDevice::read_damping_time;
    using BaseDevice::write_damping_time;
    using BaseDevice::read_flow_direction;
    using BaseDevice::write_flow_direction;
    using BaseDevice::read_pulse_price;
    using BaseDevice::write_pulse_price;
    using BaseDevice::read_empty_pipe_diag;
    using BaseDevice::write_empty_pipe_diag;
    using BaseDevice::read_dn;
    using BaseDevice::read_sensor_coeff;
    using BaseDevice::read_low_flow_cutoff;
    using BaseDevice::write_low_flow_cutoff;

protected:
    ElectromagFamilyDevice(std::optional<QByteArray> address,
                           std::shared_ptr<HartLink> serial_conn, LogCallback log_callback)
        : BaseDevice({DriverClass::Electromag, &slot_command_repeat, false, false, false, 4}, std::move(address), std::move(serial_conn), std::move(log_callback))
    {
    }
};
