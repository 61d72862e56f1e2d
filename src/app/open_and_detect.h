#pragma once

#include "devices/detection.h"
#include "hart/link_opener.h"
#include "hart/port_session.h"

#include <functional>
#include <memory>
#include <optional>

class ConnectionLog;

// What connecting to a port found: the instrument and the port's session it
// answers on, and for a meter other than the electromagnetic one the line
// that says which it is.
struct FoundInstrument {
    std::shared_ptr<PortSession> session;
    Detection detection;
    std::optional<QString> type_switch_msg;
};

// «Подключить»: opens `port` as a session of its own, given to `watch` at
// once, and polls it for an instrument, each step said in `log`. Nothing,
// with the log shown saying why, when the port does not open, the search is
// cancelled or no instrument answers; the session then closes the port.
std::optional<FoundInstrument> open_and_detect(const QString &port, const LinkOpener &open, ConnectionLog &log,
                                               const std::function<void(PortSession *)> &watch);
