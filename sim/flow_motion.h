#pragma once

#include "sim_state.h"

#include <chrono>
#include <optional>

namespace sim {

// The process a meter measures, for an instrument told to let its flow move:
// the flow swings around its set point (a slow wave of three minutes with a
// faster ripple on it), the loop current and the percent of range follow it,
// and the totals count what has flowed.
class FlowMotion {
public:
    // Moves the state on to `at`, the time since the simulation began. The
    // first call takes the state's flow and totals as the starting point.
    void advance(State &state, DeviceKind kind, std::chrono::microseconds at);

    // The flow at `seconds` as a multiple of the set point: 0.64 to 1.36.
    static double swing(double seconds);

private:
    struct Start {
        double fraction;   // the set point, a fraction of the upper range value
        double total;      // the forward total, m³
    };
    std::optional<Start> start_;
    double last_seconds_ = 0;
    double volume_ = 0;   // m³ since the start
};

} // namespace sim
