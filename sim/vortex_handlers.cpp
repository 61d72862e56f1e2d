#include "vortex_handlers.h"

#include "sim_float.h"
#include "slot_handlers.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr quint8 liquid_selector = 0;
constexpr quint8 gas_selector = 1;
constexpr quint8 mode_subcode = 0x06;
constexpr quint8 highest_mode = 7;
constexpr quint8 highest_display_three = 2;
constexpr quint8 highest_display_points = 3;
constexpr quint8 highest_display_mode = 2;
constexpr quint8 display_mode_marker = 0x31;

// A medium parameter written by command 149: a float and its one permitted unit.
struct MediumParameter {
    quint8 subcode;
    float State::*value;
    quint8 State::*unit;
    quint8 permitted_unit;
    float lowest;
    float highest;
};

constexpr MediumParameter medium_parameters[] = {
    {0x08, &State::liquid_density, &State::liquid_density_unit, 91, 0.3f, 3.0f},      // g/cm³
    {0x0B, &State::gas_density, &State::gas_density_unit, 92, 0.05f, 50.0f},         // kg/m³
    {0x0C, &State::gas_pressure, &State::gas_pressure_unit, 12, 1.0f, 40000.0f},     // kPa
    {0x0D, &State::gas_temperature, &State::gas_temperature_unit, 32, -200.0f, 600.0f}, // °C
};

bool key_matches(const State &s, const QByteArray &data)
{
    return data.left(2) == s.write_key.leftJustified(2, '\0', true);
}

Reply read_medium(const State &s, const QByteArray &data)
{
    if (data.isEmpty())
        return refuse(rc::too_few_data_bytes);
    const quint8 selector = quint8(data[0]);
    if (selector != liquid_selector && selector != gas_selector)
        return refuse(rc::invalid_selection);
    QByteArray out;
    append_byte(out, selector);
    append_byte(out, s.vortex_mode);
    if (selector == liquid_selector) {
        append_float(out, s.liquid_density);
        append_byte(out, s.liquid_density_unit);
    } else {
        append_float(out, s.gas_density);
        append_byte(out, s.gas_density_unit);
        append_float(out, s.gas_pressure);
        append_byte(out, s.gas_pressure_unit);
        append_float(out, s.gas_temperature);
        append_byte(out, s.gas_temperature_unit);
    }
    return Reply{rc::success, out};
}

Reply write_mode(State &s, const QByteArray &data)
{
    constexpr int size = 4;   // key, sub-code, mode
    if (data.size() < size)
        return refuse(rc::too_few_data_bytes);
    if (s.write_protect)
        return refuse(rc::write_protected);
    const quint8 mode = quint8(data[3]);
    if (mode > highest_mode)
        return refuse(rc::too_large);
    s.vortex_mode = mode;
    return Reply{rc::success, data.left(size)};
}

Reply write_medium_parameter(State &s, const MediumParameter &parameter, const QByteArray &data)
{
    constexpr int size = 8;   // key, sub-code, float, unit
    if (data.size() < size)
        return refuse(rc::too_few_data_bytes);
    if (s.write_protect)
        return refuse(rc::write_protected);
    const float value = float_at(data, 3);
    const quint8 unit = quint8(data[7]);
    if (unit != parameter.permitted_unit || !std::isfinite(value))
        return refuse(rc::invalid_selection);
    const bool within = value >= parameter.lowest && value <= parameter.highest;
    if (!within && !s.medium_to_nearest)
        return refuse(value < parameter.lowest ? rc::too_small : rc::too_large);
    s.*parameter.value = std::clamp(value, parameter.lowest, parameter.highest);
    s.*parameter.unit = unit;
    return Reply{within ? rc::success : rc::set_to_nearest, data.left(size)};
}

// Body: write key, sub-code, the sub-code's fields, zero bytes up to 20; the
// reply echoes all but the zero bytes.
Reply write_medium(State &s, const QByteArray &data)
{
    if (data.size() < 3)
        return refuse(rc::too_few_data_bytes);
    if (!key_matches(s, data))
        return refuse(rc::access_restricted);
    const quint8 subcode = quint8(data[2]);
    if (subcode == mode_subcode)
        return write_mode(s, data);
    for (const MediumParameter &parameter : medium_parameters)
        if (parameter.subcode == subcode)
            return write_medium_parameter(s, parameter, data);
    return refuse(rc::invalid_selection);
}

Reply read_display(const State &s)
{
    QByteArray out;
    append_byte(out, s.display_three);
    append_byte(out, s.display_points);
    return Reply{rc::success, out};
}

Reply write_display(State &s, const QByteArray &data)
{
    if (data.size() < 2)
        return refuse(rc::too_few_data_bytes);
    if (s.write_protect)
        return refuse(rc::write_protected);
    const quint8 three = quint8(data[0]);
    const quint8 points = quint8(data[1]);
    if (three > highest_display_three || points > highest_display_points)
        return refuse(rc::too_large);
    s.display_three = three;
    s.display_points = points;
    return Reply{rc::success, data.left(2)};
}

// Body: write key, mode, 16 zero bytes; the reply echoes key and mode.
Reply write_display_mode(State &s, const QByteArray &data)
{
    if (data.size() < 3)
        return refuse(rc::too_few_data_bytes);
    if (!key_matches(s, data))
        return refuse(rc::access_restricted);
    if (s.write_protect)
        return refuse(rc::write_protected);
    const quint8 mode = quint8(data[2]);
    if (mode > highest_display_mode)
        return refuse(rc::too_large);
    s.display_mode = mode;
    return Reply{rc::success, data.left(3)};
}

Reply read_display_mode(const State &s, const QByteArray &data)
{
    if (data.isEmpty())
        return refuse(rc::too_few_data_bytes);
    if (quint8(data[0]) != display_mode_marker)
        return refuse(rc::invalid_selection);
    QByteArray out;
    if (s.display_mode_reply_prefix)
        append_byte(out, display_mode_marker);
    append_byte(out, s.display_mode);
    return Reply{rc::success, out};
}

} // namespace

std::optional<Reply> vortex_command(State &state, int command, const QByteArray &data)
{
    switch (command) {
    case 128: return read_byte_slot(state, data);
    case 132: return read_float_slot(state, data);
    case 144: return read_medium(state, data);
    case 149: return write_medium(state, data);
    case 164: return read_display(state);
    case 165: return write_display(state, data);
    case 201: return write_display_mode(state, data);
    case 202: return read_display_mode(state, data);
    default: return std::nullopt;
    }
}

} // namespace sim
