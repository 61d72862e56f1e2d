#pragma once

#include "sim_reply.h"
#include "sim_state.h"

namespace sim {

// Command 2: the current the meter drives and its percent of range.
Reply current_and_percent(const State &state);

// Command 40: fixes the current at the requested mA, or, at 0, lets it follow
// the flow again. The caller has checked the data's length.
Reply fix_current(State &state, const QByteArray &data);

// Commands 45 (zero) and 46 (gain): trims the output by what an ammeter read
// while the meter drove a fixed 4 or 20 mA, so that it reads the fixed current
// afterwards. The caller has checked the data's length.
Reply trim_zero(State &state, const QByteArray &data);
Reply trim_gain(State &state, const QByteArray &data);

} // namespace sim
