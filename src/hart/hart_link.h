#pragma once

#include <QByteArray>
#include <stdexcept>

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
    virtual QByteArray read_reply(int max_bytes) = 0;
    virtual void close() = 0;
};

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
