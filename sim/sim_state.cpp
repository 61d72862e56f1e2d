#include "sim_state.h"

#include <algorithm>

namespace sim {

namespace {

// Device variable classifications (command 8, 9).
constexpr quint8 not_classified = 0;
constexpr quint8 temperature = 64;
constexpr quint8 pressure = 65;
constexpr quint8 volumetric_flow = 66;
constexpr quint8 volume = 68;
constexpr quint8 not_used = 250;

constexpr quint8 kilopascal = 12;
constexpr quint8 degrees_celsius = 32;

QByteArray padded_long_tag(const char *text)
{
    return QByteArray(text).leftJustified(32, '\0', true);
}

void set_common_defaults(State &s)
{
    s.device_rev = 1;
    s.hardware_rev = 2;
    s.day = 14;
    s.month = 3;
    s.year = 124;
    s.range_unit = 19;
    s.pv_unit = 19;
    s.write_key = QByteArray::fromHex("a55a");
    s.liquid_density = 0.998f;
    s.gas_density = 1.205f;
    s.gas_pressure = 101.325f;
    s.gas_temperature = 20.0f;
    s.display_three = 1;
    s.display_points = 2;
    s.display_mode = 0;
}

State electromag_defaults()
{
    State s;
    set_common_defaults(s);
    s.device_type = QByteArray::fromHex("c1a4");
    s.device_id = QByteArray::fromHex("01e240");   // serial number 123456
    s.software_rev = 12;
    s.tag = QStringLiteral("FT-101");
    s.descriptor = QStringLiteral("123456");
    s.message = QStringLiteral("SORVEL DN100 LINE 1");
    s.long_tag = padded_long_tag("Sorvel FT-101 water inlet");
    s.upper_range = 100.0f;
    s.lower_range = 0.0f;
    s.damping = 3.0f;
    s.upper_sensor_limit = 280.0f;   // DN100 at about 10 m/s
    s.pv = 25.0f;
    s.loop_current = 8.0f;
    s.sv_unit = 43;                  // m³, forward minus reverse volume
    s.sv = 12345.68f;
    s.tv_unit = 43;                  // m³, forward volume
    s.tv = 12500.0f;
    s.qv_unit = 43;                  // m³, reverse volume
    s.qv = 154.32f;
    s.final_assembly = QByteArray::fromHex("00a1f3");
    s.classifications = {volumetric_flow, volume, volume, volume};
    s.byte_slots = {{0, 2}, {2, 14}, {3, 0}, {4, 5}, {5, 1}};
    s.float_slots = {{1, FloatSlot{0, 1.0234f}}, {2, FloatSlot{57, 1.0f}}};
    return s;
}

State vortex_defaults()
{
    State s;
    set_common_defaults(s);
    s.device_type = QByteArray::fromHex("c2d9");
    s.device_id = QByteArray::fromHex("02a35c");   // device id 172892; the descriptor holds the factory number
    s.software_rev = 7;
    s.tag = QStringLiteral("FV-205");
    s.descriptor = QStringLiteral("173916");
    s.message = QStringLiteral("KREDAN DN50");
    s.long_tag = padded_long_tag("Kredan FV-205 boiler feed");
    s.upper_range = 60.0f;
    s.lower_range = 0.0f;
    s.damping = 5.0f;
    s.upper_sensor_limit = 490.0f;   // DN50
    s.pv = 18.5f;
    s.loop_current = 8.9333f;
    s.sv_unit = 57;                  // %, of range
    s.sv = 30.8333f;
    s.tv_unit = 43;                  // m³, totaliser
    s.tv = 5321.25f;
    s.qv_unit = 32;                  // °C, medium temperature
    s.qv = 21.7f;
    s.final_assembly = QByteArray::fromHex("00b207");
    s.classifications = {volumetric_flow, not_classified, volume, temperature};
    s.byte_slots = {{2, 11}};        // DN50
    s.float_slots = {{1, FloatSlot{0, 9.874f}}};
    return s;
}

} // namespace

// A pressure transmitter of another maker, PT-101 on a steam header: pressure
// in kPa, its sensor temperature, the static pressure and the electronics'
// temperature. Under HART 5 it has no long tag.
State generic_state(const GenericIdentity &identity)
{
    State s;
    const quint8 type_high = quint8(identity.device_type >> 8);
    const quint8 type_low = quint8(identity.device_type & 0xFF);
    s.universal_rev = quint8(identity.revision);
    s.manufacturer = identity.manufacturer;
    s.device_type = QByteArray(1, char(identity.revision < 6 ? identity.manufacturer : type_high))
                    + QByteArray(1, char(type_low));
    s.hart6_commands = identity.revision >= 6;
    s.device_id = QByteArray::fromHex("0a1b2c");
    s.device_rev = 2;
    s.software_rev = 3;
    s.hardware_rev = 1;
    s.final_assembly = QByteArray::fromHex("0f4240");
    s.additional_status_size = identity.revision < 6 ? 6 : 14;
    s.tag = QStringLiteral("PT-101");
    s.descriptor = QStringLiteral("PRESSURE XMTR");
    s.message = QStringLiteral("STEAM HEADER 2");
    s.day = 5;
    s.month = 9;
    s.year = 123;
    if (s.hart6_commands)
        s.long_tag = padded_long_tag("PT-101 steam header pressure");
    s.range_unit = kilopascal;
    s.sensor_limit_unit = kilopascal;
    s.upper_range = 1000.0f;
    s.lower_range = 0.0f;
    s.damping = 0.5f;
    s.upper_sensor_limit = 2000.0f;
    s.pv_unit = kilopascal;
    s.pv = 412.5f;
    s.loop_current = 10.6f;
    s.sv_unit = degrees_celsius;
    s.sv = 21.5f;
    s.tv_unit = kilopascal;
    s.tv = 101.3f;
    s.qv_unit = degrees_celsius;
    s.qv = 24.0f;
    s.variable_count = identity.variables;
    s.classifications = {pressure, temperature, pressure, temperature};
    for (int k = identity.variables; k < int(s.classifications.size()); ++k)
        s.classifications[size_t(k)] = not_used;
    return s;
}

quint8 State::status_byte() const
{
    constexpr quint8 configuration_changed_bit = 0x40;
    constexpr quint8 cold_start_bit = 0x20;
    constexpr quint8 more_status_bit = 0x10;
    constexpr quint8 current_fixed_bit = 0x08;
    const bool more_status = std::any_of(additional_status.begin(), additional_status.end(),
                                         [](char byte) { return byte != 0; });
    return quint8(device_status | (configuration_changed ? configuration_changed_bit : 0)
                  | (cold_start ? cold_start_bit : 0) | (more_status ? more_status_bit : 0)
                  | (fixed_current ? current_fixed_bit : 0));
}

float State::output_current() const
{
    return fixed_current.value_or(loop_current_enabled ? loop_current : current_at_lower_range_ma);
}

float State::actual_output() const
{
    return current_at_lower_range_ma + (output_current() - current_at_lower_range_ma) * trim_gain
           + trim_zero;
}

State factory_state(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Electromag: return electromag_defaults();
    case DeviceKind::Vortex: return vortex_defaults();
    case DeviceKind::Generic: break;
    }
    return generic_state(GenericIdentity{});
}

} // namespace sim
