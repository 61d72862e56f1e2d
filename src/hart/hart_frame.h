#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// HART frames on the wire: building requests and finding a reply in the bytes read.
namespace hart {

constexpr int PREAMBLE_LENGTH = 5;     // preamble bytes the tool sends
constexpr int MAX_REPLY_BYTES = 64;    // a reply frame, with its preambles, is at most this long
constexpr quint8 BURST_BIT = 0x40;     // bit 6 of the first long-address byte
constexpr quint8 MASTER_BIT = 0x80;    // bit 7 of the first address byte: primary master

// Exclusive OR of the bytes; 0 for no bytes.
quint8 checksum(const QByteArray &bytes);

// Long-address request: five preambles, 0x82, the address with bit 6 of its
// first byte cleared, command, byte count, data, checksum. `address` must be
// 5 bytes and `data` at most 255 bytes (the caller checks).
QByteArray long_frame(const QByteArray &address, quint8 command, const QByteArray &data);

// Short-address command-0 request to a polling address (0..15) from the primary master.
QByteArray short_frame_command_0(int poll_address);

// The command number of a request frame built above; nothing for bytes that
// hold no whole frame.
std::optional<quint8> request_command(const QByteArray &request);
// The data bytes of a whole request frame; empty for anything else.
QByteArray request_data(const QByteArray &request);

// Bytes as lower-case two-digit hexadecimal numbers separated by single spaces.
QString hex_text(const QByteArray &bytes);

enum class ReplyStatus {
    Ok,           // a reply frame to the request, checksum right
    NotFound,     // no reply frame to this command and master in the bytes
    Truncated,    // the reply frame ends before its checksum
    BadChecksum,  // the reply frame's checksum is wrong
};

// The reply to one request, cut out of the bytes read by its structure.
struct ParsedReply {
    ReplyStatus status = ReplyStatus::NotFound;
    std::optional<quint8> response_code;   // absent when the byte count leaves no room
    std::optional<quint8> device_status;
    QByteArray data;                        // exactly the data bytes (byte count - 2)
};

// Finds the slave's reply to `request` (a frame built above) in `reply`:
// bytes before a preamble, burst frames, echoes of master frames and frames for
// another command, master or instrument address are skipped.
ParsedReply parse_reply(const QByteArray &reply, const QByteArray &request);

// The same for a reply frame that starts at its delimiter, without preambles,
// as a HART-IP token-passing PDU carries it.
ParsedReply parse_reply_frame(const QByteArray &frame, const QByteArray &request);

// The failure as a sentence without a sign, for the log line of a transaction.
QString describe_failure(ReplyStatus status, int command);

// Where a read may end: one past the checksum of the reply to `request` in
// `bytes` (a frame whose checksum is right and that answers the request as
// parse_reply judges it), or nothing while it has not arrived whole. Frames for
// other commands or addresses, broken frames and look-alikes inside a frame's
// data never end a read.
std::optional<int> reply_end(const QByteArray &bytes, const QByteArray &request);

// The reply's frame as reply_end finds it: its delimiter and one past its checksum.
struct FrameSpan {
    int delimiter = 0;
    int end = 0;
};
std::optional<FrameSpan> reply_span(const QByteArray &bytes, const QByteArray &request);

// How the leading `limit` bytes divide: the frames among them and the bytes
// that start none, up to the first frame still arriving.
struct FrameSplit {
    // One past the last whole frame (checksum right) whose delimiter lies
    // before `limit`; 0 when there is none. It may lie beyond `limit`.
    int whole_frames_end = 0;
    // Where the first frame that has begun before `limit` and not finished
    // starts (its first preamble byte), or a run of preamble bytes that reaches
    // `limit`, which may start one; else `limit`. Never before whole_frames_end.
    int open_from = 0;
};
FrameSplit split_frames(const QByteArray &bytes, int limit);

} // namespace hart
