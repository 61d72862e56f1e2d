#pragma once

#include <QDateTime>

// Seconds a try of the service password waits after `wrong` wrong ones in a
// row: none after one or two, then 1, 2, 4 … doubling, at most 30.
int wait_after_wrong_tries(int wrong);

// The wrong tries of the service password in a row and when the next may be
// made. The window keeps its own for the run; the commands without a window
// keep theirs in the settings (ServicePassword), so that a new run does not
// start the count again.
class PasswordTries {
public:
    PasswordTries() = default;
    PasswordTries(int wrong, QDateTime next_try) : wrong_(wrong), next_try_(std::move(next_try)) {}

    // Whole seconds left, rounded up, before the next try may be made at
    // `now`; 0 when it may be made now.
    int wait_left(const QDateTime &now) const;
    // A try made at `now`: a wrong one is counted and puts the next off; a
    // right one clears the count. The seconds the next try waits.
    int record(bool right, const QDateTime &now);

    int wrong() const { return wrong_; }
    QDateTime next_try() const { return next_try_; }

private:
    int wrong_ = 0;
    QDateTime next_try_;   // none: at once
};
