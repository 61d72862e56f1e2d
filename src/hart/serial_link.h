#pragma once

#include <QByteArray>
#include <stdexcept>

class QThread;

// What a driver needs of an open port. The port is shared by the drivers of
// one instrument and is never opened or closed by them.
class SerialLink {
public:
    virtual ~SerialLink() = default;
    // Writes the bytes and waits until they are sent; throws LinkError on failure.
    virtual void write_all(const QByteArray &bytes) = 0;
    // Returns once one complete reply frame has arrived, at max_bytes, or at
    // the read time-out with whatever arrived. Throws LinkError on a port failure.
    virtual QByteArray read_reply(int max_bytes) = 0;
    virtual void close() = 0;
    // Gives the link to `thread`, which alone uses it from then on. Called on
    // the thread that uses it now; a link bound to no thread has nothing to do.
    virtual void move_to_thread(QThread *thread) { (void)thread; }
};

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
