#pragma once

#include "monitor/live_sample.h"

#include <cstddef>
#include <vector>

// Every sample of a monitor's run, in the order taken (so by time), compactly:
// the values as the single-precision floats they were on the wire. A day of
// samples at the line's fastest rate (about 165,000) takes under 7 MB. The
// samples sit in blocks of a fixed size, so the store grows without copying.
class SampleStore {
public:
    void append(const LiveSample &sample);
    void clear();

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    LiveSample at(int index) const;
    qint64 time_at(int index) const { return stored(index).time_ms; }
    bool answered_at(int index) const { return stored(index).answered; }
    // The value of one variable of an answered sample, and its unit code
    // (nothing for the loop current); a variable the reply did not carry has
    // no unit and a value that is not a number.
    double value_at(int index, LiveVariable variable) const;
    std::optional<int> unit_at(int index, LiveVariable variable) const;

    // The first sample taken at or after `time_ms`; size() when there is none.
    int first_at_or_after(qint64 time_ms) const;

    // The bytes the samples take in memory.
    std::size_t memory_bytes() const;

private:
    struct Stored {
        qint64 time_ms;
        float values[5];      // in LiveVariable order
        quint8 units[4];      // pv, sv, tv, qv
        quint8 variables;     // how many of them the reply carried
        bool answered;
        bool has_status;
        quint8 status;        // the field device status
    };
    static constexpr int BLOCK = 4096;

    const Stored &stored(int index) const { return blocks_[std::size_t(index / BLOCK)][std::size_t(index % BLOCK)]; }

    std::vector<std::vector<Stored>> blocks_;
    int size_ = 0;
};
