#pragma once

#include <QtGlobal>
#include <chrono>

namespace sim {

// Time one character takes on the line at 1200 baud, 11 bits per character.
inline std::chrono::nanoseconds character_time(qint64 characters)
{
    constexpr qint64 bits_per_character = 11;
    constexpr qint64 baud = 1200;
    return std::chrono::nanoseconds(characters * bits_per_character * 1'000'000'000 / baud);
}

} // namespace sim
