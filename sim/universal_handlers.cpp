#include "universal_handlers.h"

#include "flow_units.h"
#include "identity_handlers.h"
#include "loop_current_handlers.h"
#include "sim_float.h"
#include "sim_packed_ascii.h"
#include "status_handlers.h"
#include "variable_handlers.h"

#include <cmath>
#include <iterator>

namespace sim {

namespace {

constexpr float longest_damping = 100.0f;    // seconds, but on the electromagnetic meter's table
constexpr quint8 highest_transfer_function = 1;   // square root

Reply tag_descriptor_date(const State &s)
{
    QByteArray out = pack_ascii(s.tag, 6) + pack_ascii(s.descriptor, 12);
    append_byte(out, s.day);
    append_byte(out, s.month);
    append_byte(out, s.year);
    return Reply{rc::success, out};
}

Reply range_information(const State &s)
{
    QByteArray out;
    append_byte(out, 0);   // alarm selection: high
    append_byte(out, s.transfer_function);
    append_byte(out, s.range_unit);
    append_float(out, s.upper_range);
    append_float(out, s.lower_range);
    append_float(out, s.damping);
    append_byte(out, s.write_protect ? 1 : 0);
    // private label distributor: under HART 5 the manufacturer of the device type
    append_byte(out, s.universal_rev < 6 ? quint8(fixed_size(s.device_type, 2)[0]) : s.manufacturer);
    if (s.universal_rev >= 7)
        append_byte(out, 0);   // analog channel flags: the output is an analog output
    return Reply{rc::success, out};
}

Reply write_transfer_function(State &s, const QByteArray &data)
{
    const int function = quint8(data[0]);
    if (function > highest_transfer_function)
        return refuse(rc::invalid_selection);
    s.transfer_function = quint8(function);
    return Reply{rc::success, data.left(1)};
}

Reply write_message(State &s, const QByteArray &data)
{
    s.message = unpack_ascii(data.left(24));
    return Reply{rc::success, data.left(24)};
}

Reply write_tag_descriptor_date(State &s, const QByteArray &data)
{
    const int day = quint8(data[18]);
    const int month = quint8(data[19]);
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return refuse(rc::invalid_date);
    s.tag = unpack_ascii(data.left(6));
    s.descriptor = unpack_ascii(data.mid(6, 12));
    s.day = quint8(day);
    s.month = quint8(month);
    s.year = quint8(data[20]);
    return Reply{rc::success, data.left(21)};
}

Reply write_long_tag(State &s, const QByteArray &data)
{
    s.long_tag = data.left(32);
    return Reply{rc::success, data.left(32)};
}

// The electromagnetic meter knows only the damping times of its table: a value
// between two of them is set to the nearest one, with warning 8.
Reply write_electromag_damping(State &s, float seconds)
{
    const auto &table = electromag_damping_seconds;
    if (seconds < 0.0f)
        return refuse(rc::too_small);
    if (seconds > table[std::size(table) - 1])
        return refuse(rc::too_large);
    int nearest = 0;
    for (int i = 1; i < int(std::size(table)); ++i)
        if (std::fabs(table[i] - seconds) < std::fabs(table[nearest] - seconds))
            nearest = i;
    s.damping = table[nearest];
    if (s.byte_slots.count(0))
        s.byte_slots[0] = quint8(nearest);
    QByteArray out;
    append_float(out, s.damping);
    return Reply{s.damping == seconds ? rc::success : rc::set_to_nearest, out};
}

Reply write_damping(State &s, DeviceKind kind, const QByteArray &data)
{
    const float seconds = float_at(data, 0);
    if (!std::isfinite(seconds))
        return refuse(rc::invalid_selection);
    if (kind == DeviceKind::Electromag)
        return write_electromag_damping(s, seconds);
    if (seconds < 0.0f)
        return refuse(rc::too_small);
    if (seconds > longest_damping)
        return refuse(rc::too_large);
    s.damping = seconds;
    return Reply{rc::success, data.left(4)};
}

float convert_flow(float value, const FlowUnit &from, const FlowUnit &to, double density)
{
    return float(from_cubic_metres_per_hour(to_cubic_metres_per_hour(value, from, density), to,
                                            density));
}

// The primary variable follows the range unit; its value is converted when
// the old unit is one the instrument knows.
void set_range_unit(State &s, const FlowUnit &unit, DeviceKind kind, bool convert_range)
{
    const double density = medium_density(s);
    if (const auto old = find_flow_unit(s.range_unit, kind)) {
        if (convert_range) {
            s.upper_range = convert_flow(s.upper_range, *old, unit, density);
            s.lower_range = convert_flow(s.lower_range, *old, unit, density);
        }
        if (s.pv_unit == s.range_unit)
            s.pv = convert_flow(s.pv, *old, unit, density);
    }
    s.range_unit = unit.code;
    s.pv_unit = unit.code;
}

Reply write_range(State &s, DeviceKind kind, const QByteArray &data)
{
    const auto unit = find_flow_unit(quint8(data[0]), kind);
    const float upper = float_at(data, 1);
    const float lower = float_at(data, 5);
    if (!unit || !std::isfinite(upper) || !std::isfinite(lower))
        return refuse(rc::invalid_selection);
    const double density = medium_density(s);
    const double upper_m3h = to_cubic_metres_per_hour(upper, *unit, density);
    const double lower_m3h = to_cubic_metres_per_hour(lower, *unit, density);
    const double limit = s.upper_sensor_limit;
    const bool lower_high = lower_m3h > limit;
    const bool lower_low = lower_m3h < 0.0;
    const bool upper_high = upper_m3h > limit;
    const bool upper_low = upper_m3h <= 0.0;
    if ((lower_high || lower_low) && (upper_high || upper_low))
        return refuse(rc::range_out_of_limits);
    if (lower_high)
        return refuse(rc::lower_range_too_high);
    if (lower_low)
        return refuse(rc::lower_range_too_low);
    if (upper_high)
        return refuse(rc::upper_range_too_high);
    if (upper_low || upper_m3h <= lower_m3h)
        return refuse(rc::upper_range_too_low);
    set_range_unit(s, *unit, kind, false);
    s.upper_range = upper;
    s.lower_range = lower;
    const bool narrow = upper_m3h - lower_m3h < min_span_fraction * limit;
    return Reply{narrow ? rc::span_too_small : rc::success, data.left(9)};
}

Reply write_unit(State &s, DeviceKind kind, const QByteArray &data)
{
    const auto unit = find_flow_unit(quint8(data[0]), kind);
    if (!unit)
        return refuse(rc::invalid_selection);
    set_range_unit(s, *unit, kind, true);
    return Reply{rc::success, data.left(1)};
}

// Request data each write needs; fewer bytes answer 5.
int write_data_size(int command)
{
    switch (command) {
    case 6: return 1;
    case 17: return 24;
    case 18: return 21;
    case 19: return 3;
    case 22: return 32;
    case 34: return 4;
    case 35: return 9;
    case 40: return 4;
    case 44: return 1;
    case 45: return 4;
    case 46: return 4;
    case 47: return 1;
    default: return -1;
    }
}

// Commands a HART 5 transmitter does not know.
bool hart6_command(int command)
{
    return (command >= 7 && command <= 9) || (command >= 20 && command <= 22);
}

} // namespace

QByteArray long_address(const State &state)
{
    return fixed_size(state.device_type, 2) + fixed_size(state.device_id, 3);
}

std::optional<Reply> universal_command(State &state, DeviceKind kind, int command,
                                       const QByteArray &data)
{
    if (hart6_command(command) && !state.hart6_commands)
        return refuse(rc::not_implemented);
    switch (command) {
    case 0:
    case 11:
    case 21: return identity(state);
    case 1: return primary_variable(state);
    case 2: return current_and_percent(state);
    case 3: return dynamic_variables(state);
    case 7: return loop_configuration(state);
    case 8: return classifications(state);
    case 9: return device_variables(state, data);
    case 12: return Reply{rc::success, pack_ascii(state.message, 24)};
    case 13: return tag_descriptor_date(state);
    case 14: return sensor_information(state);
    case 15: return range_information(state);
    case 16: return Reply{rc::success, fixed_size(state.final_assembly, 3)};
    case 20: return Reply{rc::success, fixed_size(state.long_tag, 32)};
    case 38: return reset_configuration_changed(state, data);
    case 48: return additional_status(state);
    default: break;
    }
    const int needed = write_data_size(command);
    if (needed < 0)
        return std::nullopt;
    if (data.size() < needed)
        return refuse(rc::too_few_data_bytes);
    if (state.write_protect)
        return refuse(rc::write_protected);
    switch (command) {
    case 6: return write_polling_address(state, data);
    case 17: return write_message(state, data);
    case 19: return write_final_assembly(state, data);
    case 18: return write_tag_descriptor_date(state, data);
    case 22: return write_long_tag(state, data);
    case 34: return write_damping(state, kind, data);
    case 35: return write_range(state, kind, data);
    case 40: return fix_current(state, data);
    case 44: return write_unit(state, kind, data);
    case 45: return trim_zero(state, data);
    case 46: return trim_gain(state, data);
    default: return write_transfer_function(state, data);
    }
}

} // namespace sim
