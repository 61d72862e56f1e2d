#pragma once

#include "hart/hart_frame.h"
#include "hart/repeat_class.h"
#include "hart/retry_limits.h"

#include <QByteArray>
#include <stdexcept>

// What one read brought: the bytes up to the end of the reply (or whatever
// came by the time-out), and the reply to the request just written, cut out
// of them by their structure where the link found it. The drivers take
// `parsed` as it is and do not search the bytes again.
struct LinkReply {
    QByteArray bytes;
    hart::ParsedReply parsed;
};

// What a driver needs of an open HART link: one request written, its reply
// read. The link is shared by the drivers of one instrument and is never
// opened or closed by them. A serial port is one kind of link; the drivers
// do not know which kind they hold.
class HartLink {
public:
    virtual ~HartLink() = default;
    // Writes the bytes and waits until they are sent; throws LinkError on failure.
    virtual void write_all(const QByteArray &bytes) = 0;
    // Returns once one complete reply frame has arrived, at max_bytes, or at
    // the read time-out with whatever arrived. Throws LinkError on a port failure.
    virtual LinkReply read_reply(int max_bytes) = 0;
    // Waits before the next request, as a busy meter asks; bytes that come
    // meanwhile belong to no reply. Throws LinkError on a port failure.
    virtual void pause(qint64 us) = 0;
    // Waits until no reply to the last request can still be coming (its read
    // time-out has passed), so that a late one cannot pass for the reply to
    // the next request; what comes meanwhile belongs to no reply.
    virtual void settle() = 0;
    // How a failed transaction on this link is tried again.
    virtual hart::RetryLimits retry_limits() const = 0;
    // What repeating the request written next does to the meter, as the
    // transaction knows it from the meter family's rule. A link that sends a
    // request again on its own (after a new connection) obeys it; a link that
    // never does has nothing to keep.
    virtual void set_request_repeat(hart::Repeat) {}
    virtual void close() = 0;
};

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a link whose write of the request failed: the request is taken
// not to have gone out. (A link that writes the request only when its reply
// is asked for throws it from read_reply.)
class RequestNotSent : public LinkError {
public:
    using LinkError::LinkError;
};

// What a transaction throws when its link fails, in the link's words: the
// port is lost. `request_sent`: a write of the request had gone out before,
// so the meter may have taken it and what became of it is unknown.
class PortLost : public LinkError {
public:
    PortLost(const std::string &what, bool sent) : LinkError(what), request_sent(sent) {}
    bool request_sent;
};
