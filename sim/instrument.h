#pragma once

#include "flow_motion.h"
#include "sim_faults.h"
#include "sim_reply.h"
#include "sim_state.h"

#include <QByteArray>
#include <QList>
#include <chrono>

namespace sim {

struct RequestFrame;

// Bytes the instrument puts on the line in one go, `pause_ms` after the end of
// what came before (of the request, for the first, after the turnaround).
struct Transmission {
    int pause_ms = 0;
    QByteArray bytes;
};

// One simulated flowmeter: it answers HART requests from its own state and
// shapes its replies as its faults say.
class Instrument {
public:
    explicit Instrument(DeviceKind kind);   // factory defaults of that meter
    explicit Instrument(const GenericIdentity &identity);   // the third-party transmitter

    // The reply bytes (preambles, frame, and whatever the faults add) to the
    // first request frame in `request`; empty when the instrument does not answer:
    // no complete frame, a wrong checksum, another polling or long address, a
    // short frame with a command other than 0, or a silencing fault.
    QByteArray handle(const QByteArray &request);
    // The same reply as it goes out over time: the reply, then a late copy when
    // the faults say so; every byte of it through the faults' line noise. Empty
    // when the instrument does not answer.
    QList<Transmission> respond(const QByteArray &request);

    // The time of the next request, since the simulation began: the flow
    // moves on to it when the state says it moves.
    void set_time(std::chrono::microseconds at);

    DeviceKind kind() const { return kind_; }
    State &state() { return state_; }
    Faults &faults() { return faults_; }
    QList<QByteArray> requests() const { return requests_; }   // every request received, in order
    // The command of every request frame addressed here (by its polling or
    // long address, or a search by tag), in order, answered or not:
    // what reached this instrument on a loop where all hear every frame.
    QList<int> addressed_commands() const { return addressed_commands_; }

private:
    bool addressed_here(const RequestFrame &request) const;
    bool searches_by_tag(int command) const;
    bool named_if_searched(const RequestFrame &request) const;
    Reply answer(int command, const QByteArray &data);
    Reply run(int command, const QByteArray &data);
    QByteArray wire_frame(const RequestFrame &request, int command, const Reply &reply) const;

    DeviceKind kind_;
    State state_;
    Faults faults_;
    FlowMotion motion_;
    QList<QByteArray> requests_;
    QList<int> addressed_commands_;
};

} // namespace sim
