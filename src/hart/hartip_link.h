#pragma once

#include "hart/hart_link.h"
#include "hart/hartip_address.h"
#include "hart/hartip_header.h"
#include "hart/hartip_key.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <memory>
#include <optional>

class ConnectionLost;
class HartIpTransport;
class QTimer;

// How long a HART-IP link waits, and the session's inactivity close timer.
struct HartIpTimeouts {
    static constexpr qint64 DEFAULT_CONNECT_US = 5'000'000;
    static constexpr qint64 DEFAULT_REPLY_US = 3'000'000;
    static constexpr qint64 DEFAULT_INACTIVITY_US = 60'000'000;

    // Connecting and opening the session.
    qint64 connect_us = DEFAULT_CONNECT_US;
    // From a request to its response: the gateway asks the meter on its own
    // loop meanwhile, retries included.
    qint64 reply_us = DEFAULT_REPLY_US;
    // The server closes a session that has heard nothing for this long.
    qint64 inactivity_us = DEFAULT_INACTIVITY_US;
};

// A HART link through a HART-IP server: a gateway or multiplexer that passes
// each request to the meter on its loop. Version 1 in the clear; version 2
// (a secure address) over TLS or DTLS with a pre-shared key, never falling
// back to version 1.
// - Version 2 over TCP sends the session initiate in the clear, reads its
//   clear response, then secures the same connection with TLS; over UDP the
//   DTLS handshake comes first and the initiate goes inside it.
// - Opening connects (TCP) and initiates a session as the primary master with
//   the inactivity close timer; close() closes the session. Over UDP an
//   initiate without a response is sent again as far as the retry limits go
//   (a repeat answered "session already open" finds the first one's session).
// - A request goes out as a token-passing PDU: the frame from its delimiter to
//   its checksum, the preambles the drivers write left out. Its reply is the
//   response with the request's sequence number; responses with another
//   number (late ones) are dropped. The reply frame is judged as on the serial
//   line (address, command, checksum).
// - The session is kept alive while idle: a timer on the link's thread sends a
//   keep-alive once half the inactivity timer has passed since the last
//   message (the port's session thread runs its event loop between pieces of
//   work). Should the timer not have run, a request that finds the link idle
//   for half the timer sends a keep-alive first, and one that finds it idle
//   for the whole timer opens a new session (the server has closed the old one).
// - A request the gateway NAKs is unanswered (the retry rule may ask again);
//   the session is dropped and the next request opens a new one.
// - A TCP stream that can no longer be read (a header that no message has, or
//   a message that stops half-way by the reply time-out) is a dropped
//   connection, said with its reason.
// - A dropped TCP connection, or a server that says it closed the session, is
//   reconnected once with a new session and the request repeated; a second
//   loss fails the request. A request that the transaction classes as sent
//   once (set_request_repeat, from the meter family's rule) is not repeated
//   once it may have reached the gateway: that request fails. Over UDP a lost datagram is a reply that did not
//   come, which the retry rule repeats as on the serial line.
// Made, used and destroyed on one thread (the port's session thread).
class HartIpLink : public HartLink {
public:
    // Connects and opens the session; throws LinkError in Russian. A secure
    // address needs `key`.
    HartIpLink(const HartIpAddress &address, HartIpTimeouts timeouts, hart::RetryLimits limits = {},
               const std::optional<HartIpKey> &key = {});
    // The same over a transport of the caller's.
    HartIpLink(const HartIpAddress &address, HartIpTimeouts timeouts, hart::RetryLimits limits,
               std::unique_ptr<HartIpTransport> transport);
    ~HartIpLink() override;

    void write_all(const QByteArray &bytes) override;
    // Waits for the response to the request just written, at most the reply
    // time-out; nothing at all when it did not come. `max_bytes` does not
    // apply: a PDU carries exactly one frame.
    LinkReply read_reply(int max_bytes) override;
    // Waits; responses that come meanwhile belong to no reply.
    void pause(qint64 us) override;
    // Waits until the response to the last request has come (it is dropped)
    // or its reply time-out has passed: the sequence number tells a late
    // reply from the next request's, and the wait leaves the gateway free.
    void settle() override;
    hart::RetryLimits retry_limits() const override { return limits_; }
    void set_request_repeat(hart::Repeat repeat) override { repeat_ = repeat; }
    // Closes the session and the connection; repeats do nothing.
    void close() override;

    // Sends a keep-alive and waits for its response; a session that is gone,
    // or that does not answer, is opened anew. Throws LinkError when that fails.
    void keep_alive();

    // The inactivity close timer the server agreed to.
    qint64 inactivity_us() const { return timeouts_.inactivity_us; }

private:
    void open_session();
    void drop_session();
    // Opens a new session after `lost` and sends the request again; throws
    // on a second loss, and for a request that may have reached the gateway
    // (`maybe_delivered`) whose command changes the meter each time it is taken.
    void reopen_after(const ConnectionLost &lost, bool maybe_delivered);
    void ensure_session();
    quint16 send(hartip::MessageId id, const QByteArray &body);
    void send_request();
    // The message with sequence number `sequence`, or nothing once `until_us`
    // has passed on the link's clock; other messages are dropped.
    std::optional<hartip::Message> await(std::optional<quint16> sequence, qint64 until_us);
    // The response to an exchange other than session initiate; an error or
    // NAK is thrown in words.
    hartip::Message accepted(const hartip::Message &message) const;
    // Waits as await() does, without a reply to give; a lost connection is
    // left for the next request to open anew.
    void wait_quietly(std::optional<quint16> sequence, qint64 until_us);
    qint64 now_us() const { return clock_.nsecsElapsed() / 1000; }
    void restart_idle_timer();

    HartIpAddress address_;
    quint8 version_; // of every message the link sends
    HartIpTimeouts timeouts_;
    hart::RetryLimits limits_;
    std::unique_ptr<HartIpTransport> transport_;
    std::unique_ptr<QTimer> idle_timer_;
    QElapsedTimer clock_;
    bool session_open_ = false;
    quint16 next_sequence_ = 0;
    qint64 last_sent_us_ = 0;

    QByteArray request_;             // the frame the drivers wrote
    QByteArray request_pdu_;         // its PDU body: delimiter to checksum
    std::optional<quint16> awaited_; // the request whose response has not come
    qint64 request_sent_us_ = 0;
    bool reconnected_ = false; // the request has been sent again on a new session
    // Until a transaction says otherwise, a request is taken to change the
    // meter each time.
    hart::Repeat repeat_ = hart::Repeat::Once;
};
