#pragma once

#include "sim_reply.h"
#include "sim_state.h"

#include <optional>

namespace sim {

// The electromagnetic meter's slot commands 128, 129, 132, 133. Nothing for any other command.
std::optional<Reply> electromag_command(State &state, int command, const QByteArray &data);

} // namespace sim
