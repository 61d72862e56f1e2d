#pragma once

#include "instrument.h"

#include <QByteArray>
#include <QList>
#include <chrono>
#include <memory>
#include <vector>

namespace sim {

// The instruments on one current loop, each at its own polling address with
// its own long address. A request reaches all of them; only the one it is
// addressed to answers, the others stay silent, as on a real multidrop loop.
// The line server and the HART-IP server both hand their requests here.
class Loop {
public:
    // Adds an instrument; its polling and long addresses must differ from
    // those already on the loop.
    void add(std::shared_ptr<Instrument> instrument);

    // What the instrument addressed by the first request frame in `request`
    // sends back (see Instrument::respond); empty when none answers.
    QList<Transmission> respond(const QByteArray &request);

    // The time of the next request, since the simulation began, for every instrument.
    void set_time(std::chrono::microseconds at);

    int size() const { return int(instruments_.size()); }
    Instrument &at(int index) { return *instruments_.at(size_t(index)); }

private:
    std::vector<std::shared_ptr<Instrument>> instruments_;
};

} // namespace sim
