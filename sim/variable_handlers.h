#pragma once

#include "sim_reply.h"
#include "sim_state.h"

namespace sim {

// Command 1: the primary variable's unit and value.
Reply primary_variable(const State &state);

// Command 3: the current, then as many of PV, SV, TV, QV as the instrument
// has (unit and value each): 9, 14, 19 or 24 bytes.
Reply dynamic_variables(const State &state);

// Command 8: the classifications of PV, SV, TV, QV (250 for one it has not).
Reply classifications(const State &state);

// Command 9: for each device variable code requested (1 to 4, 8 under HART 7;
// more are not answered) its code, classification, unit, value and status,
// after the extended device status; HART 7 adds a time stamp. Codes 0 to 3 are
// the device variables behind PV..QV, 244 the percent of range, 245 the loop
// current, 246 to 249 PV..QV; any other gets unit 250, NaN and status bad.
Reply device_variables(const State &state, const QByteArray &data);

// Command 14: the primary variable's sensor: serial number, limits' unit,
// upper and lower limit, minimum span.
Reply sensor_information(const State &state);

// The narrowest span without warning 14 from command 35, as a share of the
// upper sensor limit.
constexpr double min_span_fraction = 0.01;

} // namespace sim
