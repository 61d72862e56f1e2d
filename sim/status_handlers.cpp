#include "status_handlers.h"

#include <algorithm>
#include <iterator>

namespace sim {

namespace {

constexpr int configuration_commands[] = {
    6, 19,                    // polling address, final assembly number
    17, 18, 22, 34, 35, 44,   // message, tag, long tag, damping, range, unit
    47,                       // transfer function
    45, 46,                   // current trims
    129, 133,                 // electromagnetic slots
    149, 165, 201,            // vortex medium, display, display mode
};

} // namespace

Reply reset_configuration_changed(State &s, const QByteArray &data)
{
    QByteArray counter;
    if (s.universal_rev >= 7) {
        append_byte(counter, s.configuration_counter >> 8);
        append_byte(counter, s.configuration_counter & 0xFF);
        if (data.size() >= 2 && data.left(2) != counter)
            return refuse(rc::counter_mismatch);
    }
    s.configuration_changed = false;
    s.cold_start = false;
    return Reply{rc::success, counter};
}

Reply additional_status(const State &s)
{
    return Reply{rc::success, s.additional_status.leftJustified(s.additional_status_size, '\0', true)};
}

bool changes_configuration(int command)
{
    return std::find(std::begin(configuration_commands), std::end(configuration_commands), command)
        != std::end(configuration_commands);
}

} // namespace sim
