#pragma once

#include "devices/device_records.h"

#include <QtGlobal>
#include <optional>

// One sample of a monitor: when it was taken and, when the instrument
// answered command 3, what it reported.
struct LiveSample {
    qint64 time_ms = 0;                  // milliseconds since the epoch, UTC
    std::optional<LiveValues> values;    // nothing: no reply
    std::optional<quint8> device_status; // the reply's field device status
};

// The values of command 3 a monitor keeps, charts and writes.
enum class LiveVariable { Current, Pv, Sv, Tv, Qv };

// Whether the reply carried the variable (the loop current always comes).
bool live_variable_sent(const LiveValues &values, LiveVariable variable);

// The value and unit code of one variable, nothing for a variable the reply
// did not carry; the loop current has no unit code (it is always in
// milliamperes).
std::optional<double> value_of(const LiveValues &values, LiveVariable variable);
std::optional<int> unit_of(const LiveValues &values, LiveVariable variable);
