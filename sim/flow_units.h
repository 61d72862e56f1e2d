#pragma once

#include "sim_state.h"

#include <optional>

namespace sim {

// A flow unit the instrument accepts as its range unit. `to_base` turns a value
// in the unit into m³/h (volume units) or kg/h (mass units).
struct FlowUnit {
    quint8 code = 0;
    bool mass = false;
    double to_base = 1.0;
};

// The range units of each meter: volume flow for both, standard volume and
// mass flow for the vortex meter as well. The pressure transmitter takes
// pressure units instead, whose `to_base` gives kPa (where this file says m³/h,
// read kPa for it). Nothing for any other code.
std::optional<FlowUnit> find_flow_unit(quint8 code, DeviceKind kind);

// The density of the measured medium in kg/m³, which links mass and volume
// flow: the liquid density in liquid modes (0, 1), the gas density otherwise.
double medium_density(const State &state);

double to_cubic_metres_per_hour(double value, const FlowUnit &unit, double density);
double from_cubic_metres_per_hour(double value, const FlowUnit &unit, double density);

} // namespace sim
