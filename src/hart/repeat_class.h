#pragma once

namespace hart {

// What sending the same request again does to the meter.
enum class Repeat {
    // It only asks: tried again after every failure the rule names.
    Read,
    // It sets a value. Writing the same value twice changes nothing, so it is
    // tried again when no whole reply came; a reply that came says what
    // became of it (busy or a garbled request included) and is final.
    Write,
    // It changes something each time it is taken (a trim, a reset): sent once.
    Once,
};

} // namespace hart
