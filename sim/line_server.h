#pragma once

#include "loop.h"
#include "line_timing.h"

#include <QByteArray>
#include <chrono>
#include <csignal>
#include <vector>

namespace sim {

// The simulator's end of a serial line: a pseudo-terminal (PtyLine) or a
// serial port (SerialPortLine).
class LineEnd {
public:
    virtual ~LineEnd() = default;
    // The bytes that arrived, waiting up to timeout_ms for the first; empty
    // when none came. Throws std::runtime_error when the line fails.
    virtual QByteArray read(int timeout_ms) = 0;
    // Puts one byte on the line now. Throws std::runtime_error on failure.
    virtual void write_byte(char byte) = 0;
};

// Serves the instruments of a loop on a line end, paced like a 1200-baud line
// with 11 bits per character, whatever the line end does itself (a
// pseudo-terminal passes bytes at once). Each exchange goes to standard output
// as two lines of hexadecimal bytes: the record of what the program sent and
// of what the addressed instrument answered.
class LineServer {
public:
    using Clock = std::chrono::steady_clock;

    LineServer(Loop &loop, LineEnd &line, std::chrono::milliseconds turnaround);

    // Answers requests until stop becomes non-zero.
    void serve(const volatile std::sig_atomic_t &stop);

private:
    void take_input(const QByteArray &bytes, Clock::time_point now);
    void serve_buffered_frames();
    void exchange(const QByteArray &request, Clock::time_point first_byte);
    void send_paced(const QByteArray &reply, Clock::time_point start);

    Loop &loop_;
    LineEnd &line_;
    std::chrono::milliseconds turnaround_;
    Clock::time_point started_ = Clock::now();
    QByteArray buffer_;                          // bytes not yet part of a served request
    std::vector<Clock::time_point> arrivals_;    // arrival time of each buffered byte
};

} // namespace sim
