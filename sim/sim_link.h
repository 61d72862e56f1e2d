#pragma once

#include "hart/stream_link.h"
#include "instrument.h"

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
    static constexpr qint64 READ_TIMEOUT_US = 1'000'000;
    static constexpr qint64 TURNAROUND_US = 30'000;

    explicit SimLink(std::shared_ptr<Instrument> instrument);

    // Afterwards writing and reading throw LinkError("порт закрыт").
    void close() override;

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
    std::deque<LineByte> line_;   // in order of arrival
    qint64 now_us_ = 0;
    qint64 busy_until_us_ = 0;    // the instrument is sending until then
    bool closed_ = false;
};

} // namespace sim
