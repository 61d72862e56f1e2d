#include "line_server.h"

#include "exchange_record.h"
#include "sim_frame.h"

#include <thread>

namespace sim {

namespace {

constexpr int read_interval_ms = 100;
// A request that stays incomplete this long after its last byte is dropped,
// as a real instrument drops a message interrupted by a gap.
constexpr auto stale_input = std::chrono::milliseconds(200);

} // namespace

LineServer::LineServer(Loop &loop, LineEnd &line, std::chrono::milliseconds turnaround)
    : loop_(loop), line_(line), turnaround_(turnaround)
{
}

void LineServer::serve(const volatile std::sig_atomic_t &stop)
{
    while (!stop) {
        const QByteArray bytes = line_.read(read_interval_ms);
        const Clock::time_point now = Clock::now();
        if (!bytes.isEmpty()) {
            take_input(bytes, now);
            serve_buffered_frames();
        } else if (!arrivals_.empty() && now - arrivals_.back() > stale_input) {
            buffer_.clear();
            arrivals_.clear();
        }
    }
}

void LineServer::take_input(const QByteArray &bytes, Clock::time_point now)
{
    buffer_.append(bytes);
    arrivals_.insert(arrivals_.end(), size_t(bytes.size()), now);
}

void LineServer::serve_buffered_frames()
{
    while (true) {
        const RequestScan scan = scan_request(buffer_);
        buffer_.remove(0, scan.skip);
        arrivals_.erase(arrivals_.begin(), arrivals_.begin() + scan.skip);
        if (!scan.length)
            return;
        const QByteArray request = buffer_.left(*scan.length);
        const Clock::time_point first_byte = arrivals_.front();
        buffer_.remove(0, *scan.length);
        arrivals_.erase(arrivals_.begin(), arrivals_.begin() + *scan.length);
        exchange(request, first_byte);
    }
}

// The reply starts once the request has crossed the line and the instrument's
// turnaround has passed; each later transmission after its pause. The
// instrument is busy until it has sent everything: a request that arrives
// meanwhile waits, as on a half-duplex line.
void LineServer::exchange(const QByteArray &request, Clock::time_point first_byte)
{
    record_request(request);
    loop_.set_time(std::chrono::duration_cast<std::chrono::microseconds>(first_byte - started_));
    const QList<Transmission> replies = loop_.respond(request);
    if (replies.isEmpty()) {
        record_no_answer();
        return;
    }
    Clock::time_point start = first_byte + character_time(request.size()) + turnaround_;
    for (const Transmission &t : replies) {
        start += std::chrono::milliseconds(t.pause_ms);
        send_paced(t.bytes, start);
        start += character_time(t.bytes.size());
        record_reply(t.bytes);
    }
}

// Byte k reaches the tool once its eleven bits have crossed the line, at
// start + (k + 1) character times; each against the absolute deadline, so
// sleeping never adds up drift.
void LineServer::send_paced(const QByteArray &reply, Clock::time_point start)
{
    for (int k = 0; k < reply.size(); ++k) {
        std::this_thread::sleep_until(start + character_time(k + 1));
        line_.write_byte(reply.at(k));
    }
}

} // namespace sim
