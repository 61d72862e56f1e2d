#pragma once

#include "devices/detection.h"
#include "hart/link_opener.h"
#include "hart/port_session.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ConnectionLog;

// One instrument connecting found, with its tag (nothing when the meter
// gave none, or the search was cancelled before it was read).
struct FoundInstrument {
    Detection detection;
    std::optional<QString> tag;
};

// What connecting to a port found: the instruments and the port's session
// they answer on (one transaction at a time on the line, whichever meter it
// goes to).
struct FoundInstruments {
    std::shared_ptr<PortSession> session;
    std::vector<FoundInstrument> instruments;   // in polling address order; never empty
};

// How far «Подключить» searches: to the first instrument that answers at
// polling addresses 0 to 15, or the whole loop, addresses 0 to `highest`.
struct LoopSearch {
    bool whole_loop = false;
    int highest = HIGHEST_HART5_POLL_ADDRESS;
};

// «Подключить»: opens `port` as a session of its own, given to `watch` at
// once, and polls it for instruments as `search` says, each step said in
// `log`, with the line that names a meter other than the electromagnetic one.
// A port the program has open already (`open_already`, the session of a
// listed meter) is searched on that session: opening it a second time would
// be refused as if another program held it. Nothing, with the log shown
// saying why, when the port does not open, the search is cancelled or no
// instrument answers; a session opened here then closes the port. Each
// meter found is asked its tag.
std::optional<FoundInstruments> open_and_detect(const QString &port, const LinkOpener &open, ConnectionLog &log,
                                                const std::function<void(PortSession *)> &watch,
                                                const LoopSearch &search = {},
                                                std::shared_ptr<PortSession> open_already = nullptr);
