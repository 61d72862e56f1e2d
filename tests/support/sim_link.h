#pragma once

#include "hart/stream_link.h"
#include "instrument.h"
#include "loop.h"

#include <deque>
#include <memory>

namespace sim {

// In-process link to a simulated instrument, for tests. The instrument's
// replies go out byte by byte on a simulated 1200-baud line whose clock only
// moves when the link waits, so nothing waits in real time: a silent
// instrument gives an empty read at once. Reads end by the same rules as on
// the real port, so late, repeated or stray frames reach the tool as they would
// over a wire.
class SimLink : public StreamLink {
public:
    static constexpr qint64 TURNAROUND_US = 30'000;

    explicit SimLink(std::shared_ptr<Instrument> instrument, LinkTimeouts timeouts = {},
                     hart::RetryLimits limits = {});
    // A link to a loop of several instruments, each at its own polling address.
    explicit SimLink(std::shared_ptr<Loop> loop, LinkTimeouts timeouts = {}, hart::RetryLimits limits = {});

    // How long the instrument waits after a request has ended before it answers.
    void set_turnaround_us(qint64 us) { turnaround_us_ = us; }
    // How late the program wakes from every wait that blocks, as on a loaded
    // machine or behind a modem that hands its bytes over late.
    void set_wake_delay_us(qint64 us) { wake_delay_us_ = us; }

    // Afterwards writing and reading throw LinkError("порт закрыт").
    void close() override;

    // The instrument of a link to one.
    std::shared_ptr<Instrument> instrument() const { return instrument_; }

protected:
    // Hands the request to the instrument and schedules its reply on the line.
    void send(const QByteArray &bytes) override;
    QByteArray take_received() override;
    bool wait_for_bytes(qint64 timeout_us) override;
    qint64 clock_us() const override { return now_us_; }

private:
    struct LineByte {
        qint64 at_us;   // when it has arrived at the tool
        char byte;
    };

    void check_open() const;

    std::shared_ptr<Instrument> instrument_;
    std::shared_ptr<Loop> loop_;
    std::deque<LineByte> line_;   // in order of arrival
    qint64 now_us_ = 0;
    qint64 busy_until_us_ = 0;    // the instrument is sending until then
    qint64 turnaround_us_ = TURNAROUND_US;
    qint64 wake_delay_us_ = 0;
    bool closed_ = false;
};

} // namespace sim
