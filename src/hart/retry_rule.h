#pragma once

#include "hart/hart_link.h"

#include <QByteArray>
#include <functional>

// When a transaction is tried again. A HART master repeats a request whose
// reply did not come or came damaged, and asks a busy meter again after a
// pause; every transaction of the program goes through transact() below.
namespace hart {

// What repeating a universal or common-practice command (0 to 127) does.
// Device-specific commands (128 and up) mean what each meter family says
// they mean; this gives Once for them, the safe side for one nobody named.
Repeat standard_repeat(int command);

// What one try brought, as the rule sees it.
enum class TryResult {
    Answered,    // a reply with a final response code: success, a warning or a refusal
    Silent,      // nothing came
    Broken,      // bytes came, but no whole reply to the request with a right checksum
    CommError,   // the meter heard the request garbled: bit 7 of the first status byte
    Busy,        // response code 32: the meter did not take the request
    Delayed,     // response codes 33 and 34: the meter is preparing its answer
};
TryResult judge_try(const LinkReply &reply);

struct Transaction {
    QByteArray request;
    Repeat repeat = Repeat::Once;
    // Silence is final at once: the scan of polling addresses, where it only
    // means that no meter is there.
    bool silence_is_final = false;
};

// Said before a try is repeated.
struct RetryNotice {
    TryResult result;       // what the last try brought
    const LinkReply &reply; // the last try's reply
    int retry;              // 1 for the first repeat; 0 for another poll of a delayed response
    int retries;            // repeats allowed
    qint64 pause_us;        // the wait before it
};

// Writes the request and reads its reply, again as the rule and the link's
// limits allow, and returns the last try's reply. `on_try` is told every try's
// reply as it comes (to log the frames), `on_retry` each repeat before it is
// sent. A failure of the link reaches the caller as PortLost, saying whether
// a write of the request had gone out (a write that fails sends nothing); a
// cancel between two tries reaches it as it is.
LinkReply transact(HartLink &link, const Transaction &transaction,
                   const std::function<void(const LinkReply &)> &on_try,
                   const std::function<void(const RetryNotice &)> &on_retry);

} // namespace hart
