#include "loop_current_handlers.h"

#include "sim_float.h"

#include <cmath>

namespace sim {

namespace {

constexpr float lowest_fixed_ma = 3.8f;
constexpr float highest_fixed_ma = 20.8f;
constexpr float leave_fixed_mode = 0.0f;
constexpr float trim_point_tolerance_ma = 0.1f;   // how near the fixed current is to the trim point

// The zero's error at 4 mA is taken off: the output read `measured` where it
// should have read the fixed current.
float corrected_zero(const State &s, float measured)
{
    return s.trim_zero + (*s.fixed_current - measured);
}

// The gain is scaled so that the line through the trimmed zero passes the
// fixed current where the output read `measured`.
float corrected_gain(const State &s, float measured)
{
    const float above_zero = measured - current_at_lower_range_ma - s.trim_zero;
    const float wanted = *s.fixed_current - current_at_lower_range_ma - s.trim_zero;
    return above_zero > 0.0f ? s.trim_gain * wanted / above_zero : 0.0f;
}

// One of the output's two trims: where the current is fixed for it, the
// state's value it sets, the values the output stage can take (beyond them
// the measurement was too far above or below the fixed current), and the
// value a measurement asks for.
struct TrimPoint {
    float current_ma;
    float State::*value;
    float lowest;
    float highest;
    float (*corrected)(const State &, float measured);
};

constexpr TrimPoint zero_trim{current_at_lower_range_ma, &State::trim_zero, -1.0f, 1.0f, corrected_zero};
constexpr TrimPoint gain_trim{current_at_lower_range_ma + current_span_ma, &State::trim_gain, 0.9f, 1.1f,
                              corrected_gain};

Reply trim_output(State &s, const TrimPoint &point, const QByteArray &data)
{
    const float measured = float_at(data, 0);
    if (!s.fixed_current || std::fabs(*s.fixed_current - point.current_ma) > trim_point_tolerance_ma)
        return refuse(rc::incorrect_current_mode);
    if (!std::isfinite(measured))
        return refuse(rc::invalid_selection);
    const float value = point.corrected(s, measured);
    if (value < point.lowest || value > point.highest)
        return refuse(measured > *s.fixed_current ? rc::too_large : rc::too_small);
    s.*point.value = value;
    return Reply{rc::success, data.left(4)};
}

} // namespace

Reply current_and_percent(const State &s)
{
    const float span = s.upper_range - s.lower_range;
    float percent = 0.0f;
    if (s.fixed_current)
        percent = 100.0f * (*s.fixed_current - current_at_lower_range_ma) / current_span_ma;
    else if (span != 0.0f)
        percent = 100.0f * (s.pv - s.lower_range) / span;
    QByteArray out;
    append_float(out, s.output_current());
    append_float(out, percent);
    return Reply{rc::success, out};
}

Reply fix_current(State &s, const QByteArray &data)
{
    const float current = float_at(data, 0);
    if (!std::isfinite(current))
        return refuse(rc::invalid_selection);
    if (current == leave_fixed_mode) {
        s.fixed_current.reset();
        return Reply{rc::success, data.left(4)};
    }
    if (current < lowest_fixed_ma)
        return refuse(rc::too_small);
    if (current > highest_fixed_ma)
        return refuse(rc::too_large);
    s.fixed_current = current;
    return Reply{rc::success, data.left(4)};
}

Reply trim_zero(State &s, const QByteArray &data)
{
    return trim_output(s, zero_trim, data);
}

Reply trim_gain(State &s, const QByteArray &data)
{
    return trim_output(s, gain_trim, data);
}

} // namespace sim
