#include "line_noise.h"

namespace sim {

namespace {

// One output of the generator as a fraction in [0, 1): the standard fixes
// mt19937's outputs, not those of its distributions, so this mapping is written out.
double fraction(std::mt19937 &random)
{
    return double(random()) / 4294967296.0;
}

} // namespace

QByteArray LineNoise::apply(QByteArray bytes)
{
    if (probability_ <= 0)
        return bytes;
    for (char &byte : bytes) {
        if (fraction(random_) < probability_)
            byte = char(quint8(byte) ^ quint8(1u << (random_() % 8)));
    }
    return bytes;
}

} // namespace sim
