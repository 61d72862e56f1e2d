#pragma once

#include "hart/serial_link.h"
#include "instrument.h"

#include <memory>

namespace sim {

// In-process link to a simulated instrument, for tests: a reply is there as
// soon as the request is written, and a silent instrument gives an empty read
// at once, so nothing waits for a time-out.
class SimLink : public SerialLink {
public:
    explicit SimLink(std::shared_ptr<Instrument> instrument);

    // Hands the bytes to the instrument and queues its reply.
    void write_all(const QByteArray &bytes) override;
    // Up to max_bytes of what is queued; the rest stays for the next read, as on a real port.
    QByteArray read_reply(int max_bytes) override;
    // Afterwards both write_all and read_reply throw LinkError("порт закрыт").
    void close() override;

    std::shared_ptr<Instrument> instrument() const { return instrument_; }

private:
    void check_open() const;

    std::shared_ptr<Instrument> instrument_;
    QByteArray pending_;
    bool closed_ = false;
};

} // namespace sim
