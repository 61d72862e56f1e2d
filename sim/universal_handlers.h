#pragma once

#include "sim_reply.h"
#include "sim_state.h"

#include <optional>

namespace sim {

// The universal commands (0 to 3, 6 to 9, 11 to 22, 38, 48) and the
// common-practice ones (34, 35, 40, 44 to 47) every instrument answers, laid
// out as its universal revision says; 64 for 7 to 9 and 20 to 22 on one
// that does not know them. Nothing for any other command. Commands 11 and 21
// answer as command 0: the caller has checked that they name this instrument.
std::optional<Reply> universal_command(State &state, DeviceKind kind, int command,
                                       const QByteArray &data);

// The instrument's long address: device type (2 bytes) and device ID (3 bytes),
// the first byte as the instrument holds it (burst and master bits included).
QByteArray long_address(const State &state);

} // namespace sim
