#pragma once

#include "sim_reply.h"
#include "sim_state.h"

namespace sim {

// Command 38: clears the configuration changed flag and the cold start. Under
// HART 7 it answers the configuration change counter, and a request that
// carries another counter than the instrument's is refused with 9.
Reply reset_configuration_changed(State &state, const QByteArray &data);

// Command 48: the additional device status, as many bytes as the state says
// (14: device-specific status 0-5, extended device status, operating mode,
// standardized status 0-2, analog channel saturated, standardized status 3,
// analog channel fixed; 6: the device-specific status alone).
Reply additional_status(const State &state);

// True for the commands that change the meter's configuration when they are
// carried out: the writes of every instrument and the trims. Each sets the
// configuration changed flag and counts in the configuration change counter.
bool changes_configuration(int command);

} // namespace sim
