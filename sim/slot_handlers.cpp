#include "slot_handlers.h"

#include "sim_float.h"

namespace sim {

Reply read_byte_slot(const State &state, const QByteArray &data)
{
    if (data.isEmpty())
        return refuse(rc::too_few_data_bytes);
    const int slot = quint8(data[0]);
    const auto found = state.byte_slots.find(slot);
    if (found == state.byte_slots.end())
        return refuse(rc::invalid_selection);
    QByteArray out;
    out.append(char(slot));
    out.append(char(found->second));
    return Reply{rc::success, out};
}

Reply read_float_slot(const State &state, const QByteArray &data)
{
    if (data.isEmpty())
        return refuse(rc::too_few_data_bytes);
    const int slot = quint8(data[0]);
    const auto found = state.float_slots.find(slot);
    if (found == state.float_slots.end())
        return refuse(rc::invalid_selection);
    QByteArray out;
    out.append(char(slot));
    out.append(char(found->second.unit));
    append_float(out, found->second.value);
    return Reply{rc::success, out};
}

} // namespace sim
