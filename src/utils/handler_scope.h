#pragma once

#include <QtGlobal>
#include <atomic>

// What one handler did is told from what the one before did (the log pane
// says a fault bit once per handler, and only for that handler's replies).
// A handler is numbered when it starts: a button's action, a block of a
// screen's read sequence, a full read. Its number goes with its work: to the
// port's thread while its transactions run, and back with each line and
// result it gives the window, so whatever thread runs a part of it knows
// which handler that part belongs to.
class HandlerScope {
public:
    // The outermost scope on this thread starts a new handler; an inner one
    // belongs to the handler under way.
    HandlerScope() : previous_(current_)
    {
        if (current_ == 0)
            current_ = ++last_;
    }
    // A part of handler `handler` (0: of none) run here.
    explicit HandlerScope(quint64 handler) : previous_(current_) { current_ = handler; }
    ~HandlerScope() { current_ = previous_; }

    HandlerScope(const HandlerScope &) = delete;
    HandlerScope &operator=(const HandlerScope &) = delete;

    // The handler this thread runs a part of; 0 outside any.
    static quint64 current() { return current_; }

private:
    quint64 previous_;
    inline static thread_local quint64 current_ = 0;
    inline static std::atomic<quint64> last_{0};
};
