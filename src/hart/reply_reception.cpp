#include "hart/reply_reception.h"

#include "hart/hart_frame.h"

#include <algorithm>
#include <optional>

namespace hart {
namespace {
bool same_content(const ParsedReply &a, const ParsedReply &b)
{
    return a.response_code == b.response_code && a.device_status == b.device_status && a.data == b.data;
}
} // namespace

ReplyReception::ReplyReception(QByteArray request, qint64 request_end_us, qint64 character_us, int max_bytes,
                               qint64 hold_us)
    : request_(std::move(request)), request_end_us_(request_end_us), character_us_(character_us),
      max_bytes_(max_bytes), hold_us_(hold_us)
{
}

void ReplyReception::add(const QByteArray &bytes, qint64 taken_us)
{
    now_us_ = std::max(now_us_, taken_us);
    if (bytes.isEmpty()) {
        judge();
        return;
    }
    received_ += bytes;
    arrived_by_us_.resize(received_.size(), taken_us);
    take_of_.resize(received_.size(), takes_++);
    // Each byte arrived at least one character time before the one after it.
    for (int i = received_.size() - 2; i >= 0; --i) {
        const qint64 bound = arrived_by_us_[i + 1] - character_us_;
        if (arrived_by_us_[i] <= bound)
            break;
        arrived_by_us_[i] = bound;
    }
    judge();
}

void ReplyReception::judge()
{
    const int early = int(std::lower_bound(arrived_by_us_.begin(), arrived_by_us_.end(), request_end_us_)
                          - arrived_by_us_.begin());
    dropped_ = split_frames(received_, early).open_from;
    kept_ = received_.mid(dropped_);

    reply_from_ = 0;
    reply_to_ = 0;
    holding_ = false;
    std::optional<ParsedReply> &reply = found_;
    reply.reset();
    while (const auto span = reply_span(kept_.mid(reply_to_), request_)) {
        const ParsedReply next = parse_reply(kept_.mid(reply_to_, span->end), request_);
        if (reply && same_content(*reply, next))
            break;
        reply = next;
        const int delimiter = dropped_ + reply_to_ + span->delimiter;
        reply_from_ = reply_to_;
        reply_to_ += span->end;
        holding_ = take_of_[delimiter] == take_of_[dropped_ + reply_to_ - 1]
                   && now_us_ < request_end_us_ + hold_us_;
    }
    if (reply) {
        complete_ = !holding_ && parse_reply(kept_.mid(reply_to_), request_).status != ReplyStatus::Truncated;
        return;
    }
    const int skipped = split_frames(kept_, kept_.size()).whole_frames_end;
    complete_ = kept_.size() - skipped >= max_bytes_;
    reply_to_ = complete_ ? skipped + max_bytes_ : kept_.size();
}

ParsedReply ReplyReception::parsed() const
{
    // Without a reply, what is wrong with the bytes is said once, here.
    return found_ ? *found_ : parse_reply(reply(), request_);
}

} // namespace hart
