#pragma once

#include "devices/range_write.h"

#include <QString>
#include <functional>
#include <optional>

class BaseDevice;
class LogPane;

// The outputs blocks' range write (see devices/range_write.h), told in the
// log. `held_unit` is the unit the instrument holds as the block last read it
// (nothing before a read); it becomes `unit_code` once the instrument takes
// that. A range refused (or unanswered) after the unit was taken leaves the
// instrument with the unit and the old range values: `show_held_range` then
// reads command 15 into the fields, and when the unit really changed a "⚠️"
// line says so. Returns whether the range was written.
bool write_range_in_unit(BaseDevice &device, LogPane *log, int unit_code, double upper_range,
                         const QString &unit_label, const std::function<void()> &wait,
                         const std::function<void()> &show_held_range, std::optional<int> &held_unit);
