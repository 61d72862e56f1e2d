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

// What connecting found, told once it has ended: nothing, with the log shown
// saying why, when the port did not open, the search was cancelled or no
// instrument answered; a session opened for it then closes the port.
using Found = std::function<void(std::optional<FoundInstruments> found)>;

// «Подключить»: opens `port` as a session of its own, given to `watch` at
// once, and polls it for instruments as `search` says, each step said in
// `log`, with the line that names a meter other than the electromagnetic one.
// A port the program has open already (`open_already`, the session of a
// listed meter) is searched on that session: opening it a second time would
// be refused as if another program held it. Each meter found is asked its
// tag. The opening and the search run on the port's thread; this returns at
// once and `done` is told what was found (the wait cursor shows meanwhile).
void open_and_detect(const QString &port, LinkOpener open, ConnectionLog &log, std::function<void(PortSession *)> watch,
                     LoopSearch search, std::shared_ptr<PortSession> open_already, Found done);
