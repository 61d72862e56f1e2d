#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace sim::hartip {

// HART-IP (version 1, and version 2 inside TLS or DTLS): every message starts
// with an 8-byte header, then its body.
constexpr int header_size = 8;
constexpr quint8 version = 1;
// The longest message the simulator takes: a token-passing PDU carries one
// HART frame, at most 5 address bytes, 3 expansion bytes and 255 data bytes.
constexpr int max_message_size = header_size + 512;

enum class MessageType : quint8 { Request = 0, Response = 1, Error = 3, Nak = 15 };
enum class MessageId : quint8 { SessionInitiate = 0, SessionClose = 1, KeepAlive = 2, TokenPassingPdu = 3 };

// Status codes of a response or a NAK.
namespace status {
constexpr quint8 success = 0;
constexpr quint8 invalid_selection = 2;        // unknown master type, message type or message id
constexpr quint8 too_few_data_bytes = 5;       // a body or byte count too short (or too long)
constexpr quint8 version_not_supported = 14;
constexpr quint8 all_sessions_in_use = 15;
constexpr quint8 session_already_open = 16;
} // namespace status

constexpr quint8 primary_master = 1;
constexpr int session_initiate_body_size = 5;  // master type, inactivity close timer (ms, 32 bits)

struct Header {
    quint8 version = hartip::version;
    quint8 type = 0;
    quint8 id = 0;
    quint8 status = 0;
    quint16 sequence = 0;
    quint16 byte_count = header_size;   // the whole message, header included
};

// The header at the start of `bytes`; nothing when fewer than 8 bytes are there.
std::optional<Header> read_header(const QByteArray &bytes);

// A whole message: the header's fields, the byte count from the body's size.
QByteArray message(MessageType type, quint8 id, quint8 status, quint16 sequence, const QByteArray &body = {},
                   quint8 version = hartip::version);

} // namespace sim::hartip
