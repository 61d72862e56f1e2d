#include "monitor/sample_store.h"

#include <algorithm>
#include <cmath>

void SampleStore::append(const LiveSample &sample)
{
    Stored s{sample.time_ms, {}, {}, 0, sample.values.has_value(), sample.device_status.has_value(),
             sample.device_status.value_or(0)};
    if (const auto &v = sample.values) {
        // Command 3 carries single-precision floats: nothing is lost here.
        s.values[0] = float(v->current);
        for (int n = 0; n < 4; ++n) {
            const auto variable = LiveVariable(int(LiveVariable::Pv) + n);
            const std::optional<double> value = value_of(*v, variable);
            s.values[n + 1] = value ? float(*value) : NAN;
            s.units[n] = quint8(unit_of(*v, variable).value_or(0));
        }
        s.variables = quint8(std::clamp(v->variables, 1, 4));
    }
    if (size_ % BLOCK == 0) {
        blocks_.emplace_back();
        blocks_.back().reserve(BLOCK);
    }
    blocks_.back().push_back(s);
    ++size_;
}

void SampleStore::clear()
{
    blocks_ = {};
    size_ = 0;
}

LiveSample SampleStore::at(int index) const
{
    const Stored &s = stored(index);
    LiveSample sample{s.time_ms, std::nullopt, std::nullopt};
    if (s.has_status)
        sample.device_status = s.status;
    if (s.answered)
        sample.values = LiveValues{s.values[0], s.units[0], s.values[1], s.units[1], s.values[2],
                                   s.units[2],  s.values[3], s.units[3], s.values[4], s.variables};
    return sample;
}

double SampleStore::value_at(int index, LiveVariable variable) const
{
    return stored(index).values[int(variable)];
}

std::optional<int> SampleStore::unit_at(int index, LiveVariable variable) const
{
    const Stored &s = stored(index);
    const int n = int(variable) - 1;
    if (variable == LiveVariable::Current || n >= s.variables)
        return std::nullopt;
    return s.units[n];
}

int SampleStore::first_at_or_after(qint64 time_ms) const
{
    int low = 0;
    int high = size_;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (time_at(middle) < time_ms)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::size_t SampleStore::memory_bytes() const
{
    std::size_t bytes = sizeof(*this) + blocks_.capacity() * sizeof(blocks_[0]);
    for (const auto &block : blocks_)
        bytes += block.capacity() * sizeof(Stored);
    return bytes;
}
