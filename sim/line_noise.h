#pragma once

#include <QByteArray>
#include <cstdint>
#include <random>

namespace sim {

// Noise on the instrument's sending side of the line: each byte it sends has,
// with probability `probability`, one bit flipped, the bit chosen at random.
// The draws come from a generator of its own in a fixed order (one for each
// byte, and one more for the bit of a byte that is hit), so the same seed gives
// the same noise on every run and every system.
class LineNoise {
public:
    void set_probability(double probability) { probability_ = probability; }
    double probability() const { return probability_; }
    void seed(std::uint32_t seed) { random_.seed(seed); }

    // The bytes as they reach the other end; unchanged, drawing nothing, when
    // the probability is 0.
    QByteArray apply(QByteArray bytes);

private:
    double probability_ = 0;
    std::mt19937 random_{1};
};

} // namespace sim
