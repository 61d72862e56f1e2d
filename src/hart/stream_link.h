#pragma once

#include "hart/serial_link.h"

#include <QByteArray>
#include <QtGlobal>

// A link over a byte stream, as a serial line delivers it. It decides where a
// read ends, the same way for the real port and for the in-process simulator:
// - bytes received before a request is written belong to no reply to it: they
//   are dropped, with one warning line on the console;
// - so are bytes that arrive while the request is still on the line (HART is
//   half duplex: an instrument answers only after the request has ended); the
//   read tells them apart by when they come, so it follows the write at once,
//   as every transaction does;
// - a read ends early only at the reply to the request just written (see
//   hart::reply_end), else at max_bytes or at the read time-out.
// Subclasses supply the stream and its clock.
class StreamLink : public SerialLink {
public:
    void write_all(const QByteArray &bytes) final;
    QByteArray read_reply(int max_bytes) final;

    // Time one character takes on the line: 11 bits at 1200 baud.
    static qint64 character_us(qint64 characters);

protected:
    explicit StreamLink(qint64 read_timeout_us) : read_timeout_us_(read_timeout_us) {}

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
    void drop(const QByteArray &bytes, const char *why) const;

    qint64 read_timeout_us_;
    QByteArray request_;        // the last request written
    qint64 request_end_us_ = 0; // when it has surely left the line
    QByteArray held_;           // bytes read after the end of the last reply
};
