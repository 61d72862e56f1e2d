#pragma once

#include "instrument.h"
#include "line_timing.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <csignal>
#include <vector>

namespace sim {

// Serves one instrument on a pseudo-terminal, paced like a 1200-baud line with
// 11 bits per character, so that a program opens the link path like any serial
// port. The server keeps both sides of the terminal open, so the link survives
// the program closing and reopening its port. Each exchange goes to standard
// output as two lines of hexadecimal bytes.
class PtyServer {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the terminal and points link_path at it (a stale symbolic link is
    // replaced). Throws std::runtime_error with the reason.
    PtyServer(Instrument &instrument, const QString &link_path,
              std::chrono::milliseconds turnaround);
    ~PtyServer();   // removes the link
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    // Answers requests until stop becomes non-zero.
    void serve(const volatile std::sig_atomic_t &stop);

private:
    void take_input(Clock::time_point now);
    void serve_buffered_frames();
    void exchange(const QByteArray &request, Clock::time_point first_byte);
    void send_paced(const QByteArray &reply, Clock::time_point start);

    Instrument &instrument_;
    QByteArray link_path_;
    QByteArray slave_name_;
    std::chrono::milliseconds turnaround_;
    Clock::time_point started_ = Clock::now();
    int master_ = -1;
    int slave_ = -1;
    QByteArray buffer_;                          // bytes not yet part of a served request
    std::vector<Clock::time_point> arrivals_;    // arrival time of each buffered byte
};

} // namespace sim
