#pragma once

#include <QString>
#include <functional>

class BaseDevice;
class LogPane;

// The pause the instrument needs between a new range unit (command 44) and
// the range in it (command 35): 3 s. The outputs blocks wait with it unless
// told otherwise.
void wait_for_unit_change();

// Sets the range unit (command 44) and, once the instrument has taken it and
// `wait` is over, the upper range in that unit (command 35), each judged from
// its reply. A unit the instrument refused or did not answer stops the write
// before the wait: the range would land in the old unit. A range refused (or
// unanswered) after the unit was taken leaves the instrument with the new unit
// and the old range values: `show_held_range` then reads command 15 into the
// fields, and a "⚠️" line says that the unit changed and the range did not.
// Returns whether the range was written. Argument errors of the driver reach
// the caller.
bool write_range_in_unit(BaseDevice &device, LogPane *log, int unit_code, double upper_range,
                         const QString &unit_label, const std::function<void()> &wait,
                         const std::function<void()> &show_held_range);
