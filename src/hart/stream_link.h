#pragma once

#include "hart/hart_link.h"

#include <QByteArray>
#include <QtGlobal>

// How long a read waits: for the reply as a whole, and for its first byte.
struct LinkTimeouts {
    static constexpr qint64 DEFAULT_READ_US = 1'000'000;
    static constexpr qint64 DEFAULT_FIRST_BYTE_US = 500'000;

    // The whole read, from its start.
    qint64 read_us = DEFAULT_READ_US;
    // From the end of the request, while nothing that may be a reply has come.
    // An instrument starts its reply within 28 character times (256 ms); the
    // rest is margin for modems on USB or Bluetooth.
    qint64 first_byte_us = DEFAULT_FIRST_BYTE_US;
};

// A link over a byte stream, as a serial line delivers it. It decides where a
// read ends, the same way for the real port and for the in-process simulator:
// - bytes received before a request is written belong to no reply to it: they
//   are dropped, with one warning line on the console;
// - what comes afterwards is judged by what it is (hart::ReplyReception): a
//   read ends at the reply to the request just written, else when max_bytes
//   have come after the frames it skipped, when nothing has come within the
//   first-byte time-out, or at the read time-out. Bytes it drops are named in
//   a warning line; a clean exchange prints none.
// Subclasses supply the stream and its clock.
class StreamLink : public HartLink {
public:
    void write_all(const QByteArray &bytes) final;
    LinkReply read_reply(int max_bytes) final;
    // Waits on the link's clock; what comes meanwhile is dropped before the
    // next request, as bytes received before it are.
    void pause(qint64 us) final;
    void settle() final;
    hart::RetryLimits retry_limits() const final { return limits_; }

    // Time one character takes on the line: 11 bits at 1200 baud.
    static qint64 character_us(qint64 characters);

protected:
    explicit StreamLink(LinkTimeouts timeouts, hart::RetryLimits limits = {})
        : timeouts_(timeouts), limits_(limits)
    {
    }

    // Writes the bytes and waits until the port has taken them; throws LinkError.
    virtual void send(const QByteArray &bytes) = 0;
    // The bytes received so far, without waiting; throws LinkError when closed.
    virtual QByteArray take_received() = 0;
    // Waits until more bytes are received or `timeout_us` have passed on the
    // link's clock; false at the time-out. Throws LinkError on a port failure.
    virtual bool wait_for_bytes(qint64 timeout_us) = 0;
    // The link's clock, microseconds.
    virtual qint64 clock_us() const = 0;

private:
    QByteArray drain();
    // Waits on the link's clock, keeping what comes to be dropped before the next request.
    void wait_until(qint64 until_us);
    void drop(const QByteArray &bytes, const char *why) const;

    LinkTimeouts timeouts_;
    hart::RetryLimits limits_;
    QByteArray request_;        // the last request written
    qint64 request_end_us_ = 0; // when it has surely left the line
    qint64 read_deadline_us_ = 0; // when the last read's time-out passes
    QByteArray held_;           // bytes read after the end of the last reply
};
