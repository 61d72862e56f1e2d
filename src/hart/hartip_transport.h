#pragma once

#include "hart/hart_link.h"
#include "hart/hartip_address.h"
#include "hart/hartip_header.h"
#include "hart/hartip_key.h"

#include <QtGlobal>
#include <memory>
#include <optional>

// The connection to a HART-IP server went away (TCP), its stream can no
// longer be read (a garbled header, a message that stopped half-way), or the
// server said it closed the session: a new session may still be opened.
class ConnectionLost : public LinkError {
public:
    using LinkError::LinkError;
};

// How HART-IP messages travel to one server: over a TCP connection or in UDP
// datagrams. Blocking calls for a thread without an event loop; made, used and
// destroyed on one thread. Failures are thrown as LinkError in Russian.
class HartIpTransport {
public:
    virtual ~HartIpTransport() = default;
    // Finds the server and connects to it (TCP) or makes the socket (UDP).
    virtual void connect(qint64 timeout_us) = 0;
    // Sends one message; throws ConnectionLost when the connection is gone.
    virtual void send(const QByteArray &message) = 0;
    // The next message from the server, waiting at most `timeout_us`; nothing
    // at the time-out. Throws ConnectionLost when the connection is gone.
    virtual std::optional<hartip::Message> receive(qint64 timeout_us) = 0;
    virtual void disconnect() = 0;
    // Bytes of a message that has begun to come and not ended.
    virtual int buffered() const = 0;
    // Called once the session initiate has its response: a transport that
    // secures the connection after it (TLS over TCP) does it here, waiting at
    // most `timeout_us`, and throws LinkError in Russian when it cannot.
    virtual void begin_security(qint64 timeout_us) { (void)timeout_us; }
};

// The next whole message of a stream, nothing while it has not all come;
// once the stream has a fault, throws ConnectionLost saying why, in words
// that name the server at `address`.
std::optional<hartip::Message> next_stream_message(hartip::StreamReader &reader, const HartIpAddress &address);

// The transport the address names (TCP or UDP, secured by `key` for a secure
// address: TLS after the clear session initiate, DTLS before it, a stalled
// DTLS handshake begun again up to `retries` times); nothing is sent yet.
std::unique_ptr<HartIpTransport> make_hartip_transport(const HartIpAddress &address,
                                                       const std::optional<HartIpKey> &key = {}, int retries = 0);
