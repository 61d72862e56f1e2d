#pragma once

#include "devices/range_write.h"

#include <QString>
#include <functional>

class BaseDevice;
class LogPane;

// The outputs blocks' range write (see devices/range_write.h), told in the
// log. A range refused (or unanswered) after the unit was taken leaves the
// instrument with the new unit and the old range values: `show_held_range`
// then reads command 15 into the fields, and a "⚠️" line says that the unit
// changed and the range did not. Returns whether the range was written.
bool write_range_in_unit(BaseDevice &device, LogPane *log, int unit_code, double upper_range,
                         const QString &unit_label, const std::function<void()> &wait,
                         const std::function<void()> &show_held_range);
