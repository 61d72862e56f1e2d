#include "flow_motion.h"

#include "flow_units.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double wave_seconds = 180.0;
constexpr double wave_depth = 0.3;
constexpr double ripple_seconds = 17.0;
constexpr double ripple_depth = 0.06;
constexpr quint8 cubic_metres = 43;
constexpr quint8 percent = 57;
constexpr double lowest_current_ma = 3.8;   // the NAMUR NE 43 saturation limits
constexpr double highest_current_ma = 20.5;
} // namespace

double FlowMotion::swing(double seconds)
{
    return 1.0 + wave_depth * std::sin(2 * pi * seconds / wave_seconds)
           + ripple_depth * std::sin(2 * pi * seconds / ripple_seconds + 0.7);
}

void FlowMotion::advance(State &s, DeviceKind kind, std::chrono::microseconds at)
{
    const double seconds = std::chrono::duration<double>(at).count();
    if (!start_) {
        start_ = Start{s.upper_range > 0 ? double(s.pv) / s.upper_range : 0.0, double(s.tv)};
        last_seconds_ = seconds;
    }
    const double fraction = std::max(0.0, start_->fraction * swing(seconds));
    const double before = s.pv;
    if (s.pv_unit == s.range_unit)
        s.pv = float(fraction * s.upper_range);
    s.loop_current = float(std::clamp(current_at_lower_range_ma + current_span_ma * fraction,
                                      lowest_current_ma, highest_current_ma));
    if (kind == DeviceKind::Vortex && s.sv_unit == percent)
        s.sv = float(100.0 * fraction);

    // What flowed since the last request, at the mean of the two flows.
    if (const auto unit = find_flow_unit(s.pv_unit, kind)) {
        const double hours = std::max(0.0, seconds - last_seconds_) / 3600.0;
        volume_ += to_cubic_metres_per_hour((before + s.pv) / 2, *unit, medium_density(s)) * hours;
    }
    last_seconds_ = seconds;
    if (s.tv_unit == cubic_metres)
        s.tv = float(start_->total + volume_);
    if (kind == DeviceKind::Electromag && s.sv_unit == cubic_metres && s.qv_unit == cubic_metres)
        s.sv = s.tv - s.qv;
}

} // namespace sim
