#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// HART-IP messages: the 8-byte header and the messages cut out of what a
// connection or a datagram brings. Version 1 travels in the clear; version 2
// is the same messages in a session secured by TLS or DTLS.
namespace hartip {

constexpr quint8 VERSION = 1;
constexpr quint8 SECURE_VERSION = 2;
constexpr int HEADER_LENGTH = 8;
constexpr quint16 DEFAULT_PORT = 5094;

// The longest HART frame a PDU carries: delimiter, five address bytes, three
// expansion bytes, command, byte count, 255 data bytes and the checksum.
constexpr int MAX_FRAME_LENGTH = 1 + 5 + 3 + 1 + 1 + 255 + 1;
// Room beyond a header and the longest frame for what else a gateway's
// message may hold; a byte count past it is a garbled header, not a message.
constexpr int LENGTH_MARGIN = 256;
constexpr int MAX_MESSAGE_LENGTH = HEADER_LENGTH + MAX_FRAME_LENGTH + LENGTH_MARGIN;

enum class MessageType : quint8 {
    Request = 0,
    Response = 1,
    Publish = 2,
    Error = 3,
    Nak = 15,
};

enum class MessageId : quint8 {
    SessionInitiate = 0,
    SessionClose = 1,
    KeepAlive = 2,
    TokenPassingPdu = 3,
};

// Master type in the body of a session initiate request.
constexpr quint8 PRIMARY_MASTER = 1;

struct Header {
    quint8 version = VERSION;
    quint8 type = 0; // a MessageType, as it came
    quint8 id = 0;   // a MessageId, as it came
    quint8 status = 0;
    quint16 sequence = 0;
    quint16 byte_count = 0; // the whole message, header included
};

// A whole message: its header and the bytes after it.
struct Message {
    Header header;
    QByteArray body;
};

// The request `id` with sequence number `sequence` and `body`, header first.
// The body must leave the message within 65535 bytes (the caller's frames do).
QByteArray encode(MessageType type, MessageId id, quint16 sequence, const QByteArray &body, quint8 status = 0,
                  quint8 version = VERSION);

// The header at the start of `bytes`; nothing while fewer than 8 bytes are there.
std::optional<Header> decode_header(const QByteArray &bytes);

// What is wrong with a header that no message from a server of `version` may
// have (a version above it, a message type not known, a byte count shorter
// than the header or longer than any message), in Russian; empty for a sound
// one. A server asked for version 2 may answer in version 1, and is judged
// by the version it answered in.
QString header_fault(const Header &header, quint8 version = VERSION);

// The messages of a stream (a TCP connection), in order as they come whole.
// Each header is judged as soon as its 8 bytes are in. A header with a fault
// leaves the stream without a way to find the next message: the reader stops
// there and says why.
class StreamReader {
public:
    explicit StreamReader(quint8 version = VERSION) : version_(version) {}
    void add(const QByteArray &bytes);
    // The next whole message, nothing while it has not all come (or after a fault).
    std::optional<Message> next();
    // Empty while the stream is sound.
    const QString &fault() const { return fault_; }
    // Bytes of a message that has not all come.
    int buffered() const { return int(buffer_.size()); }

private:
    quint8 version_;
    QByteArray buffer_;
    QString fault_;
};

// The one message a datagram holds; nothing, with `fault` said, for a
// datagram that is not exactly one sound message of `version`.
std::optional<Message> datagram_message(const QByteArray &datagram, QString *fault, quint8 version = VERSION);

} // namespace hartip
