#pragma once

#include "sim_reply.h"
#include "sim_state.h"

namespace sim {

// Command 128: [slot] -> [slot, value]; an unknown slot answers 2.
Reply read_byte_slot(const State &state, const QByteArray &data);

// Command 132: [slot] -> [slot, unit, value (float)]; an unknown slot answers 2.
Reply read_float_slot(const State &state, const QByteArray &data);

} // namespace sim
