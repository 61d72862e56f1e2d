#pragma once

#include <QtGlobal>

namespace hart {

// How far a transaction that failed is tried again (see retry_rule.h).
struct RetryLimits {
    static constexpr int DEFAULT_RETRIES = 2;
    static constexpr qint64 DEFAULT_BUSY_PAUSE_US = 100'000;
    static constexpr qint64 DEFAULT_DELAYED_LIMIT_US = 30'000'000;

    // Tries after the first, for a reply that did not come, broke off or
    // failed its checksum, and for a meter that was busy or heard the request
    // garbled.
    int retries = DEFAULT_RETRIES;
    // The wait before asking a busy meter again, and between two polls of a
    // meter that is preparing a delayed response.
    qint64 busy_pause_us = DEFAULT_BUSY_PAUSE_US;
    // How long a meter may go on answering "delayed response" before the
    // program stops polling it.
    qint64 delayed_limit_us = DEFAULT_DELAYED_LIMIT_US;
};

} // namespace hart
