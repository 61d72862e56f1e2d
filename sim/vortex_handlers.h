#pragma once

#include "sim_reply.h"
#include "sim_state.h"

#include <optional>

namespace sim {

// The vortex meter's device-specific commands: 128 (byte slot 2, DN), 132
// (float slot 1, sensor coefficient), 144, 149, 164, 165, 201, 202.
// Nothing for any other command.
std::optional<Reply> vortex_command(State &state, int command, const QByteArray &data);

} // namespace sim
