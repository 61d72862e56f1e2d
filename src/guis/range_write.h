#pragma once

#include "devices/range_write.h"
#include "guis/last_read.h"

#include <QString>
#include <functional>
#include <optional>

class BaseDevice;
class ChoiceBox;
class ScreenSink;
class QLineEdit;

// The range fields of an outputs block: the lower range value, the upper
// one, its unit drop-down, and the unit the instrument holds as last read or
// written (nothing before a read). Our meters' lower value is shown, never
// typed; a HART device of another maker's is the user's to set
// (`lower_typed`), and the journal then names both values. `shape` is how
// the entries show the numbers.
struct RangeFields {
    QLineEdit *lower;
    QLineEdit *upper;
    ChoiceBox *unit;
    std::optional<int> &held_unit;
    bool lower_typed = false;
    NumberShape shape = NumberShape::TwoDecimals;
};

// A range the user asks for: the upper range value in a unit, the lower one
// as the instrument holds it (nothing: read just before it is sent), and the
// range as the block last read it (for the journal of changes).
struct RangeRequest {
    int unit_code = 0;
    QString unit_label;
    double upper_range = 0;
    std::optional<double> lower_range;
    std::optional<QString> held_range;
    std::optional<int> unit_before;   // the unit the instrument holds, as last read or written
    bool lower_typed = false;
    NumberShape shape = NumberShape::TwoDecimals;
};

// What a block write of the range sends, given the upper range value it asks
// for (`upper`: the instrument's own, exact, while the entry still shows it)
// and the unit's code: nothing when the unit and the upper value are those
// the instrument holds, so that the block writes no range. The lower value
// is `typed_lower` when the user changed it; otherwise it goes back as the
// instrument gave it, and in another unit, unless it is 0, it is read again
// once the unit is taken.
std::optional<RangeRequest> range_request(const RangeFields &fields, int unit_code, double upper,
                                          std::optional<double> typed_lower = std::nullopt);

// The outputs blocks' range write (see devices/range_write.h), for a job's
// work: told through `sink` (made with the block of `fields`) and in the
// journal of changes under «Макс. расход (20 мА)». The held unit becomes the
// unit asked for once the instrument takes that, and the fields hold the
// range written once it takes that; `fields` are touched only by the sink's
// changes. A range refused (or unanswered) after the unit was taken leaves
// the instrument with the unit and the old range values: `show_held_range`
// (work too) then reads command 15 into the fields, and when the unit really
// changed a "⚠️" line says so. Returns whether the range was written.
bool write_range_in_unit(BaseDevice &device, const ScreenSink &sink, const RangeRequest &request,
                         const RangeFields &fields, const UnitChangeWait &wait,
                         const std::function<void()> &show_held_range);

// "ℹ️ Диапазон не менялся": the block write found the range as the instrument holds it.
QString range_unchanged_line();
