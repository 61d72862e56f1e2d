#pragma once

#include "sim_reply.h"
#include "sim_state.h"

#include <optional>

namespace sim {

// Commands both meters answer: 0, 2, 3, 12, 13, 15, 17, 18, 20, 22, 34, 35,
// 38, 40, 44, 45, 46, 48. Nothing for any other command.
std::optional<Reply> universal_command(State &state, DeviceKind kind, int command,
                                       const QByteArray &data);

// The instrument's long address: device type (2 bytes) and device ID (3 bytes),
// the first byte as the instrument holds it (burst and master bits included).
QByteArray long_address(const State &state);

} // namespace sim
