#pragma once

#include "sim_reply.h"
#include "sim_state.h"

namespace sim {

// Command 38: clears the configuration changed flag and the cold start.
Reply reset_configuration_changed(State &state);

// Command 48: the 14 bytes of additional device status (device-specific
// status 0-5, extended device status, operating mode, standardized status
// 0-2, analog channel saturated, standardized status 3, analog channel fixed).
Reply additional_status(const State &state);

// True for the commands that change the meter's configuration when they are
// carried out: the writes of both meters and the trims. Each sets the
// configuration changed flag.
bool changes_configuration(int command);

} // namespace sim
