#include "hart/hart_frame.h"

#include <algorithm>
#include <vector>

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

// The frame start whose delimiter is at `delimiter`, complete when its
// checksum byte has arrived.
Candidate candidate_at(const QByteArray &b, int delimiter)
{
    Candidate c;
    c.delimiter = delimiter;
    const int count_pos = delimiter + 1 + address_length(at(b, delimiter)) + 1;
    if (count_pos < b.size()) {
        const int end = count_pos + 1 + at(b, count_pos) + 1;
        if (end <= b.size()) {
            c.complete = true;
            c.end = end;
        }
    }
    return c;
}

bool preambles_before(const QByteArray &b, int i)
{
    return i >= 2 && at(b, i - 1) == PREAMBLE && at(b, i - 2) == PREAMBLE;
}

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
        if (!is_delimiter(at(b, j))) {
            i = j;
            continue;
        }
        return candidate_at(b, j);
    }
    return std::nullopt;
}

int resume_after(const Candidate &c) { return c.complete ? c.end : c.delimiter + 1; }

struct RequestShape {
    bool long_address = false;
    QByteArray address;    // as sent: 1 byte (short) or 5 bytes (long)
    quint8 command = 0;
};

std::optional<RequestShape> request_shape(const QByteArray &request)
{
    const auto c = next_candidate(request, 0);
    if (!c || !c->complete)
        return std::nullopt;
    const quint8 d = at(request, c->delimiter);
    const int length = address_length(d);
    return RequestShape{(d & LONG_ADDRESS) != 0, request.mid(c->delimiter + 1, length),
                        at(request, c->delimiter + 1 + length)};
}

// The instrument may set the burst bit in its reply; the master bit and the
// rest of the address must be those of the request.
constexpr quint8 ADDRESS_MASK = static_cast<quint8>(~BURST_BIT);

// Whether the visible part of a slave frame could be the reply to the request:
// an ACK frame of the same address form, to the same master, from the addressed
// instrument, for the same command.
bool answers(const QByteArray &b, const Candidate &c, const RequestShape &req)
{
    const quint8 d = at(b, c.delimiter);
    if ((d & FRAME_TYPE_MASK) != FRAME_ACK || ((d & LONG_ADDRESS) != 0) != req.long_address)
        return false;
    const int addr = c.delimiter + 1;
    for (int i = 0; i < req.address.size() && addr + i < b.size(); ++i) {
        const quint8 mask = i == 0 ? ADDRESS_MASK : 0xFF;
        if ((at(b, addr + i) & mask) != (static_cast<quint8>(req.address[i]) & mask))
            return false;
    }
    const int cmd_pos = addr + req.address.size();
    return cmd_pos >= b.size() || at(b, cmd_pos) == req.command;
}

bool checksum_right(const QByteArray &b, const Candidate &c)
{
    return checksum(b.mid(c.delimiter, c.end - 1 - c.delimiter)) == at(b, c.end - 1);
}

struct FoundReply {
    ReplyStatus status = ReplyStatus::NotFound;
    Candidate frame;       // the reply, when status is Ok
};

// The scan of the bytes as they stand. Frames that cannot be the reply are
// passed over (a complete one as a whole, so nothing inside its data is taken
// for a frame). A frame that could be the reply but has not arrived whole ends
// the scan: what follows its start is its own data until it is complete.
FoundReply scan(const QByteArray &bytes, const RequestShape &req)
{
    FoundReply found;
    std::optional<ReplyStatus> first_failure;
    for (auto c = next_candidate(bytes, 0); c; c = next_candidate(bytes, resume_after(*c))) {
        if (!answers(bytes, *c, req))
            continue;
        if (!c->complete) {
            found.status = first_failure.value_or(ReplyStatus::Truncated);
            return found;
        }
        if (!checksum_right(bytes, *c)) {
            first_failure = first_failure.value_or(ReplyStatus::BadChecksum);
            continue;
        }
        found.status = ReplyStatus::Ok;
        found.frame = *c;
        return found;
    }
    found.status = first_failure.value_or(ReplyStatus::NotFound);
    return found;
}

// Where a whole, checksum-correct frame answering the request ends, for every
// such frame in the bytes, in order.
std::vector<int> possible_reply_ends(const QByteArray &bytes, const RequestShape &req)
{
    std::vector<int> ends;
    for (int i = 0; i < bytes.size(); ++i) {
        if (!preambles_before(bytes, i) || !is_delimiter(at(bytes, i)))
            continue;
        const Candidate c = candidate_at(bytes, i);
        if (c.complete && answers(bytes, c, req) && checksum_right(bytes, c))
            ends.push_back(c.end);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The one search behind parse_reply and reply_end: the reply the scan finds in
// the shortest run of the bytes that holds one. A frame that is not the reply
// is passed over as a whole only once it is complete, so a reply inside it that
// was complete earlier is the one the read ended at; taking the shortest run
// keeps the answer the same however the bytes were split into reads.
FoundReply find_reply(const QByteArray &bytes, const QByteArray &request)
{
    const auto req = request_shape(request);
    if (!req)
        return {};
    for (const int end : possible_reply_ends(bytes, *req)) {
        const FoundReply found = scan(bytes.left(end), *req);
        if (found.status == ReplyStatus::Ok)
            return found;
    }
    return scan(bytes, *req);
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
    // Six bits of polling address (HART 6 and 7; HART 5 meters use 0 to 15).
    body.append(static_cast<char>(MASTER_BIT | (poll_address & 0x3F)));
    body.append('\0');   // command 0
    body.append('\0');   // no data
    QByteArray frame(PREAMBLE_LENGTH, static_cast<char>(PREAMBLE));
    frame.append(body);
    frame.append(static_cast<char>(checksum(body)));
    return frame;
}

std::optional<quint8> request_command(const QByteArray &request)
{
    const auto shape = request_shape(request);
    if (!shape)
        return std::nullopt;
    return shape->command;
}

QByteArray request_data(const QByteArray &request)
{
    const auto c = next_candidate(request, 0);
    if (!c || !c->complete)
        return {};
    const int count_pos = c->delimiter + 1 + address_length(at(request, c->delimiter)) + 1;
    return request.mid(count_pos + 1, at(request, count_pos));
}

QString hex_text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

ParsedReply parse_reply(const QByteArray &reply, const QByteArray &request)
{
    ParsedReply result;
    const FoundReply found = find_reply(reply, request);
    result.status = found.status;
    if (found.status != ReplyStatus::Ok)
        return result;
    const Candidate &c = found.frame;
    const int count_pos = c.delimiter + 1 + address_length(at(reply, c.delimiter)) + 1;
    const QByteArray body = reply.mid(count_pos + 1, at(reply, count_pos));
    if (body.size() >= 1)
        result.response_code = at(body, 0);
    if (body.size() >= 2)
        result.device_status = at(body, 1);
    result.data = body.mid(2);
    return result;
}

ParsedReply parse_reply_frame(const QByteArray &frame, const QByteArray &request)
{
    return parse_reply(QByteArray(2, static_cast<char>(PREAMBLE)) + frame, request);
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

std::optional<int> reply_end(const QByteArray &bytes, const QByteArray &request)
{
    const auto span = reply_span(bytes, request);
    return span ? std::optional<int>(span->end) : std::nullopt;
}

std::optional<FrameSpan> reply_span(const QByteArray &bytes, const QByteArray &request)
{
    const FoundReply found = find_reply(bytes, request);
    if (found.status != ReplyStatus::Ok)
        return std::nullopt;
    return FrameSpan{found.frame.delimiter, found.frame.end};
}

FrameSplit split_frames(const QByteArray &bytes, int limit)
{
    limit = std::clamp(limit, 0, int(bytes.size()));
    FrameSplit split;
    std::optional<int> open;
    auto c = next_candidate(bytes, 0);
    while (c && c->delimiter < limit) {
        if (c->complete && checksum_right(bytes, *c)) {
            split.whole_frames_end = c->end;
            open.reset();
            c = next_candidate(bytes, c->end);
            continue;
        }
        if (!c->complete && !open) {
            int start = c->delimiter;
            while (start > split.whole_frames_end && at(bytes, start - 1) == PREAMBLE)
                --start;
            open = start;
        }
        c = next_candidate(bytes, c->delimiter + 1);
    }
    if (open) {
        split.open_from = *open;
        return split;
    }
    split.open_from = std::max(limit, split.whole_frames_end);
    if (split.open_from == limit) {
        while (split.open_from > split.whole_frames_end && at(bytes, split.open_from - 1) == PREAMBLE)
            --split.open_from;
    }
    return split;
}

} // namespace hart
