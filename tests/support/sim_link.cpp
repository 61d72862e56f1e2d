#include "sim_link.h"

#include "line_timing.h"

#include <algorithm>

namespace sim {

namespace {
qint64 line_us(qint64 characters)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(character_time(characters)).count();
}
} // namespace

SimLink::SimLink(std::shared_ptr<Instrument> instrument, LinkTimeouts timeouts, hart::RetryLimits limits)
    : StreamLink(timeouts, limits), instrument_(instrument), loop_(std::make_shared<Loop>())
{
    loop_->add(std::move(instrument));
}

SimLink::SimLink(std::shared_ptr<Loop> loop, LinkTimeouts timeouts, hart::RetryLimits limits)
    : StreamLink(timeouts, limits), loop_(std::move(loop))
{
}

// The instrument takes the request once it is free, answers after the request
// has crossed the line and its turnaround has passed, and stays busy until its
// last byte is out.
void SimLink::send(const QByteArray &bytes)
{
    check_open();
    loop_->set_time(std::chrono::microseconds(now_us_));
    qint64 start = std::max(now_us_, busy_until_us_) + line_us(bytes.size()) + turnaround_us_;
    for (const Transmission &t : loop_->respond(bytes)) {
        start += qint64(t.pause_ms) * 1000;
        for (int k = 0; k < t.bytes.size(); ++k)
            line_.push_back({start + line_us(k + 1), t.bytes[k]});
        start += line_us(t.bytes.size());
        busy_until_us_ = start;
    }
}

QByteArray SimLink::take_received()
{
    check_open();
    QByteArray out;
    while (!line_.empty() && line_.front().at_us <= now_us_) {
        out.append(line_.front().byte);
        line_.pop_front();
    }
    return out;
}

bool SimLink::wait_for_bytes(qint64 timeout_us)
{
    check_open();
    const qint64 until = now_us_ + std::max<qint64>(timeout_us, 0);
    const qint64 late = timeout_us > 0 ? wake_delay_us_ : 0;
    if (!line_.empty() && line_.front().at_us <= until) {
        now_us_ = std::max(now_us_, line_.front().at_us) + late;
        return true;
    }
    now_us_ = until + late;
    return false;
}

void SimLink::close()
{
    closed_ = true;
    line_.clear();
}

void SimLink::check_open() const
{
    if (closed_)
        throw LinkError("порт закрыт");
}

} // namespace sim
