#pragma once

#include "sim_state.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace sim {

// The highest polling address an instrument on a loop can have (HART 6 and 7).
constexpr int max_poll_address = 63;

// One --device of tarvolen-sim: "electromag", "vortex@4", "generic@3".
struct LoopMember {
    QString name;                  // as written, "electromag", "vortex" or "generic"
    DeviceKind kind = DeviceKind::Electromag;
    std::optional<int> address;    // after "@": 0 to max_poll_address
};

// The member written in `text`; nothing when it is not a kind, optionally
// followed by "@" and a polling address in range.
std::optional<LoopMember> loop_member(const QString &text);

// The device id of an instrument at `address` on a loop of several: the
// factory id plus the address, so that two instruments of one kind (one
// device type) still have different long addresses.
QByteArray loop_device_id(const QByteArray &factory_id, int address);

} // namespace sim
