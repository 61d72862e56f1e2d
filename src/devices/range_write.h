#pragma once

#include "devices/write_outcome.h"

#include <functional>
#include <optional>

class BaseDevice;

class HartLink;

// The pause the instrument needs between a new range unit (command 44) and
// the range in it (command 35): 3 s, waited by the link on its own thread (a
// port session's, for a session's link) as a pause between two frames.
void wait_for_unit_change(HartLink &link);
// That pause, or the one a test puts in its place.
using UnitChangeWait = std::function<void(HartLink &link)>;

// What became of a range write in a unit: the unit (command 44) and, when the
// instrument took it, the range (command 35).
struct RangeWrite {
    WriteOutcome unit;                   // Done without a frame when the instrument held the unit already
    bool unit_sent = false;
    std::optional<WriteOutcome> range;   // absent when the unit was not taken
    std::optional<double> lower_sent;    // the lower range value command 35 carried
    bool unit_changed = false;           // the unit taken is not the one held before

    // Whether the instrument now holds another unit but not the range.
    bool half_done() const { return unit_changed && range && !range->applied(); }
};

// Sets the range unit and, once the instrument has taken it and `wait` is
// over, the range in that unit, each judged from its reply. A unit refused or
// unanswered stops the write before the wait: the range would land in the old
// unit. `unit_before` is the unit the instrument held, as last read: when it
// is the unit asked for, no unit is sent and nothing is waited for, unless
// `unit` says always (the unit held may have changed since it was read: a
// restore writes the measuring mode first); the unit counts as changed only
// when it was known and other. Command 35 carries the
// lower range value too: `lower_range`, or, when that is nothing, the one the
// instrument holds once the unit is taken, read (command 15) just before; the
// range is not sent when that read fails. Argument errors of the driver reach
// the caller. It runs within one job on the port: nothing else comes between
// the two commands.
enum class UnitWrite { WhenOther, Always };
RangeWrite write_range_in_unit(BaseDevice &device, int unit_code, double upper_range,
                               const UnitChangeWait &wait, std::optional<int> unit_before,
                               std::optional<double> lower_range, UnitWrite unit = UnitWrite::WhenOther);
