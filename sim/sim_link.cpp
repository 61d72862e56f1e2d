#include "sim_link.h"

#include <algorithm>

namespace sim {

SimLink::SimLink(std::shared_ptr<Instrument> instrument)
    : instrument_(std::move(instrument))
{
}

void SimLink::write_all(const QByteArray &bytes)
{
    check_open();
    pending_ += instrument_->handle(bytes);
}

QByteArray SimLink::read_reply(int max_bytes)
{
    check_open();
    const int count = std::clamp(max_bytes, 0, int(pending_.size()));
    const QByteArray out = pending_.left(count);
    pending_.remove(0, count);
    return out;
}

void SimLink::close()
{
    closed_ = true;
    pending_.clear();
}

void SimLink::check_open() const
{
    if (closed_)
        throw LinkError("порт закрыт");
}

} // namespace sim
