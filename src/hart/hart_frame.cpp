#include "hart/hart_frame.h"

namespace hart {
namespace {

constexpr quint8 PREAMBLE = 0xFF;
constexpr quint8 FRAME_TYPE_MASK = 0x07;
constexpr quint8 FRAME_STX = 0x02;       // master to slave
constexpr quint8 FRAME_ACK = 0x06;       // slave to master
constexpr quint8 FRAME_BACK = 0x01;      // burst
constexpr quint8 LONG_ADDRESS = 0x80;    // delimiter bit 7
constexpr quint8 EXPANSION_AND_LAYER = 0x78;

quint8 at(const QByteArray &b, int i) { return static_cast<quint8>(b[i]); }

// A frame start seen in the bytes: a run of at least two preamble bytes
// followed by a delimiter of a known frame type.
struct Candidate {
    int delimiter = 0;     // position of the delimiter
    bool complete = false;
    int end = 0;           // one past the checksum, when complete
};

bool is_delimiter(quint8 d)
{
    const quint8 type = d & FRAME_TYPE_MASK;
    return (d & EXPANSION_AND_LAYER) == 0
           && (type == FRAME_STX || type == FRAME_ACK || type == FRAME_BACK);
}

int address_length(quint8 delimiter) { return (delimiter & LONG_ADDRESS) ? 5 : 1; }

// The next candidate at or after `from`. An incomplete candidate is followed by
// the search from the byte after its delimiter, so a real frame hidden behind
// garbage that looked like a frame start is still found.
std::optional<Candidate> next_candidate(const QByteArray &b, int from)
{
    const int n = b.size();
    for (int i = from; i + 1 < n; ++i) {
        if (at(b, i) != PREAMBLE || at(b, i + 1) != PREAMBLE)
            continue;
        int j = i + 2;
        while (j < n && at(b, j) == PREAMBLE)
            ++j;
        if (j == n)
            return std::nullopt;
        const quint8 d = at(b, j);
        if (!is_delimiter(d)) {
            i = j;
            continue;
        }
        Candidate c;
        c.delimiter = j;
        const int count_pos = j + 1 + address_length(d) + 1;
        if (count_pos < n) {
            const int end = count_pos + 1 + at(b, count_pos) + 1;
            if (end <= n) {
                c.complete = true;
                c.end = end;
            }
        }
        return c;
    }
    return std::nullopt;
}

int resume_after(const Candidate &c) { return c.complete ? c.end : c.delimiter + 1; }

struct RequestShape {
    bool long_address = false;
    quint8 master = 0;
    quint8 command = 0;
};

std::optional<RequestShape> request_shape(const QByteArray &request)
{
    const auto c = next_candidate(request, 0);
    if (!c || !c->complete)
        return std::nullopt;
    const quint8 d = at(request, c->delimiter);
    const int cmd_pos = c->delimiter + 1 + address_length(d);
    return RequestShape{(d & LONG_ADDRESS) != 0,
                        static_cast<quint8>(at(request, c->delimiter + 1) & MASTER_BIT),
                        at(request, cmd_pos)};
}

// Whether the visible part of a slave frame could be the reply to the request.
bool answers(const QByteArray &b, const Candidate &c, const RequestShape &req)
{
    const quint8 d = at(b, c.delimiter);
    if ((d & FRAME_TYPE_MASK) != FRAME_ACK || ((d & LONG_ADDRESS) != 0) != req.long_address)
        return false;
    const int addr = c.delimiter + 1;
    if (addr < b.size() && (at(b, addr) & MASTER_BIT) != req.master)
        return false;
    const int cmd_pos = addr + address_length(d);
    return cmd_pos >= b.size() || at(b, cmd_pos) == req.command;
}

} // namespace

quint8 checksum(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= static_cast<quint8>(c);
    return x;
}

QByteArray long_frame(const QByteArray &address, quint8 command, const QByteArray &data)
{
    QByteArray frame(PREAMBLE_LENGTH, static_cast<char>(PREAMBLE));
    QByteArray body;
    body.append(static_cast<char>(FRAME_STX | LONG_ADDRESS));
    body.append(static_cast<char>(at(address, 0) & ~BURST_BIT));
    body.append(address.mid(1, 4));
    body.append(static_cast<char>(command));
    body.append(static_cast<char>(data.size()));
    body.append(data);
    frame.append(body);
    frame.append(static_cast<char>(checksum(body)));
    return frame;
}

QByteArray short_frame_command_0(int poll_address)
{
    QByteArray body;
    body.append(static_cast<char>(FRAME_STX));
    body.append(static_cast<char>(MASTER_BIT | (poll_address & 0x0F)));
    body.append('\0');   // command 0
    body.append('\0');   // no data
    QByteArray frame(PREAMBLE_LENGTH, static_cast<char>(PREAMBLE));
    frame.append(body);
    frame.append(static_cast<char>(checksum(body)));
    return frame;
}

QString hex_text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

ParsedReply parse_reply(const QByteArray &reply, const QByteArray &request)
{
    ParsedReply result;
    const auto req = request_shape(request);
    if (!req)
        return result;
    std::optional<ReplyStatus> first_failure;
    for (auto c = next_candidate(reply, 0); c; c = next_candidate(reply, resume_after(*c))) {
        if (!answers(reply, *c, *req))
            continue;
        if (!c->complete) {
            first_failure = first_failure.value_or(ReplyStatus::Truncated);
            continue;
        }
        const QByteArray covered = reply.mid(c->delimiter, c->end - 1 - c->delimiter);
        if (checksum(covered) != at(reply, c->end - 1)) {
            first_failure = first_failure.value_or(ReplyStatus::BadChecksum);
            continue;
        }
        const int count_pos = c->delimiter + 1 + address_length(at(reply, c->delimiter)) + 1;
        const QByteArray body = reply.mid(count_pos + 1, at(reply, count_pos));
        result.status = ReplyStatus::Ok;
        if (body.size() >= 1)
            result.response_code = at(body, 0);
        if (body.size() >= 2)
            result.device_status = at(body, 1);
        result.data = body.mid(2);
        return result;
    }
    result.status = first_failure.value_or(ReplyStatus::NotFound);
    return result;
}

QString describe_failure(ReplyStatus status, int command)
{
    switch (status) {
    case ReplyStatus::Ok:
        break;
    case ReplyStatus::NotFound:
        return QStringLiteral("Команда %1 не найдена в ответе").arg(command);
    case ReplyStatus::Truncated:
        return QStringLiteral("Ответ на команду %1 оборван до контрольной суммы").arg(command);
    case ReplyStatus::BadChecksum:
        return QStringLiteral("Неверная контрольная сумма в ответе на команду %1").arg(command);
    }
    return {};
}

std::optional<int> complete_reply_end(const QByteArray &bytes, int after)
{
    for (auto c = next_candidate(bytes, 0); c; c = next_candidate(bytes, resume_after(*c))) {
        if (c->complete && (at(bytes, c->delimiter) & FRAME_TYPE_MASK) == FRAME_ACK && c->end > after)
            return c->end;
    }
    return std::nullopt;
}

} // namespace hart
