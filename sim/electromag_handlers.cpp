#include "electromag_handlers.h"

#include "sim_float.h"
#include "slot_handlers.h"

#include <cmath>

namespace sim {

namespace {

constexpr int dn_slot = 2;
constexpr int damping_slot = 0;
constexpr int sensor_coefficient_slot = 1;
constexpr int cutoff_slot = 2;
constexpr quint8 percent_unit = 57;
constexpr float max_sensor_coefficient = 100.0f;
constexpr float max_cutoff_percent = 10.0f;

struct CodeRange {
    int slot;
    int lowest;
    int highest;
};

// The codes each writable byte slot accepts.
constexpr CodeRange byte_slot_codes[] = {
    {damping_slot, 0, 10},   // damping time table
    {3, 0, 1},               // flow direction: forward, reverse
    {4, 1, 7},               // pulse weight table
    {5, 0, 1},               // empty-pipe diagnostics: off, on
};

bool code_in_table(int slot, int code)
{
    for (const CodeRange &range : byte_slot_codes)
        if (range.slot == slot)
            return code >= range.lowest && code <= range.highest;
    return true;
}

Reply write_byte_slot(State &s, const QByteArray &data)
{
    if (data.size() < 2)
        return refuse(rc::too_few_data_bytes);
    const int slot = quint8(data[0]);
    const int code = quint8(data[1]);
    if (!s.byte_slots.count(slot))
        return refuse(rc::invalid_selection);
    if (s.write_protect || slot == dn_slot)
        return refuse(rc::write_protected);
    if (!code_in_table(slot, code))
        return refuse(rc::too_large);
    s.byte_slots[slot] = quint8(code);
    if (slot == damping_slot)
        s.damping = electromag_damping_seconds[code];
    return Reply{rc::success, data.left(2)};
}

Reply write_float_slot(State &s, const QByteArray &data)
{
    if (data.size() < 6)
        return refuse(rc::too_few_data_bytes);
    const int slot = quint8(data[0]);
    const quint8 unit = quint8(data[1]);
    const float value = float_at(data, 2);
    if (!s.float_slots.count(slot))
        return refuse(rc::invalid_selection);
    if (s.write_protect)
        return refuse(rc::write_protected);
    if (!std::isfinite(value) || (slot == cutoff_slot && unit != percent_unit))
        return refuse(rc::invalid_selection);
    if (slot == sensor_coefficient_slot) {
        if (value <= 0.0f)
            return refuse(rc::too_small);
        if (value > max_sensor_coefficient)
            return refuse(rc::too_large);
    }
    if (slot == cutoff_slot) {
        if (value < 0.0f)
            return refuse(rc::too_small);
        if (value > max_cutoff_percent)
            return refuse(rc::too_large);
    }
    s.float_slots[slot] = FloatSlot{unit, value};
    return Reply{rc::success, data.left(6)};
}

} // namespace

std::optional<Reply> electromag_command(State &state, int command, const QByteArray &data)
{
    switch (command) {
    case 128: return read_byte_slot(state, data);
    case 129: return write_byte_slot(state, data);
    case 132: return read_float_slot(state, data);
    case 133: return write_float_slot(state, data);
    default: return std::nullopt;
    }
}

} // namespace sim
