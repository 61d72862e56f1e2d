#include "monitor/series_reduction.h"

#include <algorithm>
#include <cmath>

namespace {

// The lowest and highest value of one slice, with where they were taken.
class Slice {
public:
    void take(int index, double value)
    {
        if (!any_ || value < low_) {
            low_ = value;
            low_at_ = index;
        }
        if (!any_ || value > high_) {
            high_ = value;
            high_at_ = index;
        }
        any_ = true;
    }

    // Appends the slice's points in the order taken and empties it.
    void flush_into(LineStretch &line, const SampleStore &store)
    {
        if (!any_)
            return;
        const int first = std::min(low_at_, high_at_);
        const int second = std::max(low_at_, high_at_);
        line << QPointF(store.time_at(first), first == low_at_ ? low_ : high_);
        if (second != first)
            line << QPointF(store.time_at(second), second == low_at_ ? low_ : high_);
        any_ = false;
    }

private:
    bool any_ = false;
    double low_ = 0;
    double high_ = 0;
    int low_at_ = 0;
    int high_at_ = 0;
};

} // namespace

QList<LineStretch> reduced_line(const SampleStore &store, LiveVariable variable, qint64 from_ms, qint64 to_ms,
                                int columns, std::optional<int> unit)
{
    QList<LineStretch> stretches;
    if (columns < 1 || to_ms <= from_ms)
        return stretches;
    const double span = double(to_ms - from_ms);
    LineStretch line;
    Slice slice;
    int slice_number = -1;
    const auto break_line = [&] {
        slice.flush_into(line, store);
        if (!line.isEmpty())
            stretches << line;
        line.clear();
    };

    for (int i = store.first_at_or_after(from_ms); i < store.size() && store.time_at(i) <= to_ms; ++i) {
        const bool usable = store.answered_at(i) && (!unit || store.unit_at(i, variable) == unit);
        const double value = usable ? store.value_at(i, variable) : NAN;
        if (!std::isfinite(value)) {
            break_line();
            continue;
        }
        const int number = std::min(columns - 1, int(double(store.time_at(i) - from_ms) * columns / span));
        if (number != slice_number) {
            slice.flush_into(line, store);
            slice_number = number;
        }
        slice.take(i, value);
    }
    break_line();
    return stretches;
}
