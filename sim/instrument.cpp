#include "instrument.h"

#include "electromag_handlers.h"
#include "identity_handlers.h"
#include "sim_frame.h"
#include "status_handlers.h"
#include "universal_handlers.h"
#include "vortex_handlers.h"

#include <algorithm>

namespace sim {

namespace {

constexpr quint8 address_mask = 0x3F;   // without the master (7) and burst (6) bits

} // namespace

Instrument::Instrument(DeviceKind kind)
    : kind_(kind), state_(factory_state(kind))
{
}

Instrument::Instrument(const GenericIdentity &identity)
    : kind_(DeviceKind::Generic), state_(generic_state(identity))
{
}

void Instrument::set_time(std::chrono::microseconds at)
{
    if (state_.flow_moves)
        motion_.advance(state_, kind_, at);
}

QByteArray Instrument::handle(const QByteArray &request)
{
    QByteArray all;
    for (const Transmission &t : respond(request))
        all += t.bytes;
    return all;
}

QList<Transmission> Instrument::respond(const QByteArray &request)
{
    requests_.append(request);
    const RequestScan scan = scan_request(request);
    if (!scan.length || faults_.silent)
        return {};
    const RequestFrame frame = parse_request(request.mid(scan.skip, *scan.length));
    if (!frame.checksum_ok || !addressed_here(frame))
        return {};
    const int command = frame.command;
    addressed_commands_.append(command);
    if ((!frame.is_long() && command != 0) || faults_.silent_commands.count(command)
        || !named_if_searched(frame))
        return {};

    const Reply reply = answer(command, frame.data);
    const QByteArray own = wire_frame(frame, command, reply);
    QByteArray out = faults_.garbage_before + own;
    if (faults_.second_frame) {
        const int other = command == 0 ? 3 : 0;
        const QByteArray second = reply_frame(frame, quint8(other), rc::success,
                                              state_.status_byte(), run(other, {}).data);
        out += QByteArray(std::max(faults_.preambles, 0), char(0xFF)) + second;
    }
    const auto late = faults_.late_ms.find(command);
    QList<Transmission> sent{{late == faults_.late_ms.end() ? 0 : late->second, out + faults_.garbage_after}};
    const auto copy = faults_.duplicate_after_ms.find(command);
    if (copy != faults_.duplicate_after_ms.end())
        sent.append({copy->second, own});
    for (Transmission &t : sent)
        t.bytes = faults_.noise.apply(t.bytes);
    return sent;
}

bool Instrument::addressed_here(const RequestFrame &request) const
{
    const quint8 first = quint8(request.address[0]) & address_mask;
    if (!request.is_long())
        return first == state_.poll_address;
    if (searches_by_tag(request.command) && first == 0 && request.address.mid(1) == QByteArray(4, '\0'))
        return true;   // the broadcast address
    const QByteArray own = long_address(state_);
    return first == (quint8(own[0]) & address_mask) && request.address.mid(1) == own.mid(1);
}

// Commands 11 and 21 find an instrument by its tag or long tag: sent to the
// broadcast address (or its own), answered by the instrument they name. A
// HART 5 instrument knows no search by long tag.
bool Instrument::searches_by_tag(int command) const
{
    return command == 11 || (command == 21 && state_.hart6_commands);
}

bool Instrument::named_if_searched(const RequestFrame &request) const
{
    return !searches_by_tag(request.command) || named_by(state_, request.command, request.data);
}

// The reply to a request addressed here: a communication error or a busy
// answer while the faults still hold them for the command (neither carries the
// command out), else the command carried out, with a forced response code in
// place of its own or of the whole reply. A configuration change carried out
// raises the configuration changed flag.
Reply Instrument::answer(int command, const QByteArray &data)
{
    if (faults_.comm_error.erase(command))
        return refuse(rc::communication_error);
    const auto busy = faults_.busy.find(command);
    if (busy != faults_.busy.end() && busy->second > 0) {
        --busy->second;
        return refuse(rc::busy);
    }
    const auto forced = faults_.response_code.find(command);
    if (forced != faults_.response_code.end() && !is_warning(forced->second))
        return refuse(forced->second);
    Reply reply = run(command, data);
    if (changes_configuration(command) && (reply.code == rc::success || is_warning(reply.code))) {
        state_.configuration_changed = true;
        ++state_.configuration_counter;
    }
    if (forced != faults_.response_code.end())
        reply.code = forced->second;
    return reply;
}

Reply Instrument::run(int command, const QByteArray &data)
{
    if (auto reply = universal_command(state_, kind_, command, data))
        return *reply;
    std::optional<Reply> specific;
    if (kind_ == DeviceKind::Electromag)
        specific = electromag_command(state_, command, data);
    else if (kind_ == DeviceKind::Vortex)
        specific = vortex_command(state_, command, data);
    return specific ? *specific : refuse(rc::not_implemented);   // the transmitter has no commands of its own
}

// Preambles and the reply frame, with the faults that touch the frame itself.
QByteArray Instrument::wire_frame(const RequestFrame &request, int command,
                                  const Reply &reply) const
{
    QByteArray frame = reply_frame(request, quint8(command), reply.code, state_.status_byte(),
                                   reply.data);
    if (faults_.corrupt.count(command)) {
        const int data_offset = reply_data_offset(request);
        const int target = reply.data.isEmpty() ? data_offset - 1 : data_offset;
        frame[target] = char(~quint8(frame[target]));
    }
    if (faults_.bad_checksum.count(command))
        frame[frame.size() - 1] = char(~quint8(frame[frame.size() - 1]));
    QByteArray wire = QByteArray(std::max(faults_.preambles, 0), char(0xFF)) + frame;
    const auto cut = faults_.truncate.find(command);
    if (cut != faults_.truncate.end())
        wire.chop(std::clamp(cut->second, 0, int(wire.size())));
    return wire;
}

} // namespace sim
