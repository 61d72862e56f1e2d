#include "hart/retry_rule.h"

#include <QElapsedTimer>
#include <set>

namespace hart {

namespace {

constexpr quint8 COMM_ERROR_BIT = 0x80;
constexpr int BUSY = 32;
constexpr int DELAYED_RESPONSE_INITIATED = 33;
constexpr int DELAYED_RESPONSE_RUNNING = 34;

// Commands that only ask.
const std::set<int> READS{
    0,  1,  2,  3,  7,  8,  9,  11, 12, 13, 14, 15, 16, 20, 21,   // universal
    33, 48, 50, 54, 57, 60, 62, 63, 70, 76, 78, 80, 81,           // common practice
};

// Commands that change something each time they are taken, so a repeat is
// never the same as one request:
// - 36, 37 (set the range's upper or lower value) and 43, 52 (set zero) take
//   the value measured at that moment;
// - 39 (memory control) burns the memory again;
// - 41 (self-test) and 42 (master reset) run again, and a reset meter is
//   cold-started a second time;
// - 45, 46 (trim of the current output at 4 and 20 mA) correct the output by
//   the current an ammeter showed before the first: a second correction would
//   add to it;
// - 82, 83 (trim point of a device variable, and its reset to the factory's)
//   work on the trim as it stands.
const std::set<int> ONCE{36, 37, 39, 41, 42, 43, 45, 46, 52, 82, 83};

bool may_repeat(TryResult result, const Transaction &transaction)
{
    switch (result) {
    case TryResult::Answered:
    case TryResult::Delayed:
        return false;
    case TryResult::Silent:
        return !transaction.silence_is_final && transaction.repeat != Repeat::Once;
    case TryResult::Broken:
        return transaction.repeat != Repeat::Once;
    case TryResult::CommError:
    case TryResult::Busy:
        return transaction.repeat == Repeat::Read;
    }
    return false;
}

} // namespace

Repeat standard_repeat(int command)
{
    if (READS.count(command))
        return Repeat::Read;
    if (ONCE.count(command) || command >= 128)
        return Repeat::Once;
    return Repeat::Write;
}

TryResult judge_try(const LinkReply &reply)
{
    if (reply.parsed.status != ReplyStatus::Ok)
        return reply.bytes.isEmpty() ? TryResult::Silent : TryResult::Broken;
    if (!reply.parsed.response_code)
        return TryResult::Answered;
    const quint8 code = *reply.parsed.response_code;
    if (code & COMM_ERROR_BIT)
        return TryResult::CommError;
    if (code == BUSY)
        return TryResult::Busy;
    if (code == DELAYED_RESPONSE_INITIATED || code == DELAYED_RESPONSE_RUNNING)
        return TryResult::Delayed;
    return TryResult::Answered;
}

LinkReply transact(HartLink &link, const Transaction &transaction,
                   const std::function<void(const LinkReply &)> &on_try,
                   const std::function<void(const RetryNotice &)> &on_retry)
{
    const RetryLimits limits = link.retry_limits();
    int retries_made = 0;
    bool written = false;   // a try's write went out
    QElapsedTimer delayed_since;
    while (true) {
        try {
            link.set_request_repeat(transaction.repeat);
            link.write_all(transaction.request);
        } catch (const LinkError &e) {
            throw PortLost(e.what(), written);
        }
        LinkReply reply;
        try {
            reply = link.read_reply(MAX_REPLY_BYTES);
        } catch (const RequestNotSent &e) {
            throw PortLost(e.what(), written);
        } catch (const LinkError &e) {
            throw PortLost(e.what(), true);
        }
        written = true;
        if (on_try)
            on_try(reply);
        const TryResult result = judge_try(reply);
        int retry = 0;
        qint64 pause_us = 0;
        if (result == TryResult::Delayed) {
            if (!delayed_since.isValid())
                delayed_since.start();
            if (delayed_since.nsecsElapsed() / 1000 >= limits.delayed_limit_us)
                return reply;
            pause_us = limits.busy_pause_us;
        } else {
            if (!may_repeat(result, transaction) || retries_made >= limits.retries)
                return reply;
            retry = ++retries_made;
            if (result == TryResult::Busy)
                pause_us = limits.busy_pause_us;
        }
        if (on_retry)
            on_retry(RetryNotice{result, reply, retry, limits.retries, pause_us});
        // A reply that has not come, or not whole, may still be on its way:
        // the repeat goes out only once it can no longer come, so that it
        // cannot pass for the repeat's reply and the repeat's own reply then
        // for the reply to a later request.
        try {
            if (result == TryResult::Silent || result == TryResult::Broken)
                link.settle();
            if (pause_us > 0)
                link.pause(pause_us);
        } catch (const LinkError &e) {
            throw PortLost(e.what(), true);
        }
    }
}

} // namespace hart
