#pragma once

#include "devices/write_outcome.h"

#include <functional>
#include <optional>

class BaseDevice;

// The pause the instrument needs between a new range unit (command 44) and
// the range in it (command 35): 3 s.
void wait_for_unit_change();

// What became of a range write in a unit: the unit (command 44) and, when the
// instrument took it, the range (command 35).
struct RangeWrite {
    WriteOutcome unit;
    std::optional<WriteOutcome> range;   // absent when the unit was not taken
    bool unit_changed = false;           // the unit taken is not the one held before

    // Whether the instrument now holds another unit but not the range.
    bool half_done() const { return unit_changed && range && !range->applied(); }
};

// Sets the range unit and, once the instrument has taken it and `wait` is
// over, the range in that unit (the screens' lower range is 0), each judged
// from its reply. A unit refused or unanswered stops the write before the wait: the
// range would land in the old unit. `unit_before` is the unit the instrument
// held, as last read; the unit counts as changed only when it was known and
// other. Argument errors of the driver reach the caller.
RangeWrite write_range_in_unit(BaseDevice &device, int unit_code, double upper_range,
                               const std::function<void()> &wait, std::optional<int> unit_before,
                               double lower_range = 0.0);
