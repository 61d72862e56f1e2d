#pragma once

#include "devices/range_write.h"

#include <QString>
#include <functional>
#include <optional>

class BaseDevice;
class ChoiceBox;
class LogPane;
class QLineEdit;

// A range the user asks for: the upper range value in a unit, and the range
// as the block last read it (for the journal of changes).
struct RangeRequest {
    int unit_code = 0;
    QString unit_label;
    double upper_range = 0;
    std::optional<QString> held_range;
};

// The range as the block last read it, "100.00 м³/ч"; nothing unless both
// the upper range value and its unit were read.
std::optional<QString> read_range_text(const QLineEdit *upper_range, const ChoiceBox *unit);

// The outputs blocks' range write (see devices/range_write.h), told in the
// log and in the journal of changes under «Макс. расход (20 мА)». `held_unit`
// is the unit the instrument holds as the block last read it (nothing before
// a read); it becomes the unit asked for once the instrument takes that. A
// range refused (or unanswered) after the unit was taken leaves the
// instrument with the unit and the old range values: `show_held_range` then
// reads command 15 into the fields, and when the unit really changed a "⚠️"
// line says so. Returns whether the range was written.
bool write_range_in_unit(BaseDevice &device, LogPane *log, const RangeRequest &request,
                         const std::function<void()> &wait, const std::function<void()> &show_held_range,
                         std::optional<int> &held_unit);
