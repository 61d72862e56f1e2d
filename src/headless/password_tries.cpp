#include "headless/password_tries.h"

#include <algorithm>

namespace {

constexpr int FREE_WRONG_TRIES = 3;
constexpr int LONGEST_WAIT_S = 30;

} // namespace

int wait_after_wrong_tries(int wrong)
{
    if (wrong < FREE_WRONG_TRIES)
        return 0;
    // 2^5 is past the longest wait already; the shift stays small for any count.
    const int doublings = std::min(wrong - FREE_WRONG_TRIES, 5);
    return std::min(1 << doublings, LONGEST_WAIT_S);
}

int PasswordTries::wait_left(const QDateTime &now) const
{
    if (!next_try_.isValid() || next_try_ <= now)
        return 0;
    const qint64 ms = now.msecsTo(next_try_);
    // A clock set back by hours must not lock the service level for as long.
    return int(std::min<qint64>((ms + 999) / 1000, LONGEST_WAIT_S));
}

int PasswordTries::record(bool right, const QDateTime &now)
{
    if (right) {
        wrong_ = 0;
        next_try_ = {};
        return 0;
    }
    wrong_ = std::max(wrong_, 0) + 1;
    const int wait = wait_after_wrong_tries(wrong_);
    next_try_ = wait > 0 ? now.addSecs(wait) : QDateTime();
    return wait;
}
