#pragma once

#include <QString>
#include <optional>

// The limits a number must keep before it is sent to the instrument, shared
// by the screens' writes and the configuration files. Each gives the reason a
// value is refused, or nothing for a value that may be sent.

// The upper range value: above zero.
std::optional<QString> upper_range_refusal(double upper);

// The vortex meter's damping time in seconds: not negative.
std::optional<QString> damping_time_refusal(double seconds);
