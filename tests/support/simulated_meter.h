#pragma once

#include "hart/forwarding_link.h"
#include "hart/port_session.h"
#include "log_recorder.h"
#include "request_record.h"
#include "sim_link.h"

#include <QStringList>
#include <memory>

// A request as a meter that does not answer it receives it (in the form of
// SimulatedMeter::requests()): the first try and the two repeats the program
// makes by default.
inline QStringList unanswered(const QString &request)
{
    return {request, request, request};
}

// A driver talking to a simulated instrument in process, with its log
// recorded. The driver holds the link of a port session over `link`, as in
// the program: its transactions run on the session's thread.
template <typename Driver>
struct SimulatedMeter {
    explicit SimulatedMeter(sim::DeviceKind kind)
        : instrument(std::make_shared<sim::Instrument>(kind)),
          link(std::make_shared<sim::SimLink>(instrument)),
          session(session_over(link)),
          device(std::make_shared<Driver>(long_address(), session->link(), log.callback()))
    {
    }

    // A session whose port is `port`; closing the session leaves `port` open,
    // as the instrument stays on the line for the next session.
    static std::shared_ptr<PortSession> session_over(std::shared_ptr<HartLink> port)
    {
        struct KeptOpen : ForwardingLink {
            using ForwardingLink::ForwardingLink;
            void close() override {}
        };
        auto kept = std::make_shared<KeptOpen>(std::move(port));
        return PortSession::open(QStringLiteral("sim"), [kept](const QString &) { return kept; });
    }
    // From now on the driver's port is `port` (one wrapping `link`), on a session of its own.
    void use_port(std::shared_ptr<HartLink> port)
    {
        session = session_over(std::move(port));
        device->serial = session->link();
    }

    sim::State &state() { return instrument->state(); }
    sim::Faults &faults() { return instrument->faults(); }
    QByteArray long_address() { return state().device_type + state().device_id; }

    // The command and data bytes of the long-frame requests received, each as
    // "cmd: data hex"; short frames (command 0) are left out.
    QStringList requests() const { return long_requests(instrument->requests()); }

    std::shared_ptr<sim::Instrument> instrument;
    std::shared_ptr<sim::SimLink> link;
    std::shared_ptr<PortSession> session;
    LogRecorder log;
    std::shared_ptr<Driver> device;   // shared, as screens hold their driver
};
