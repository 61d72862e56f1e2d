#pragma once

#include <functional>

// Runs `call` on the application's main thread, the one the window lives
// on: at once when called there, else as a queued call, in the order handed
// in, as part of the handler the calling thread runs a part of
// (handler_scope.h). A call a thread hands over once the application is
// gone is dropped. What a port's thread tells the window goes this way, so a
// widget is touched on its own thread only; a call that touches one holds it
// in a QPointer and checks it there.
void on_main_thread(std::function<void()> call);

// The same as a queued call even on the main thread: what it does comes
// after the handler under way has returned.
void queue_on_main_thread(std::function<void()> call);

// Runs `call` on the main thread and waits for it: at once when called
// there; from another thread the caller waits until the main thread has
// handled everything handed to it before, and `call`. Once the main thread
// no longer handles events (main_thread_done()), it is handed over and not
// waited for. For a port's thread that must not run ahead of the window:
// the progress of an operation, a question put to the user.
void wait_on_main_thread(const std::function<void()> &call);

// Says that the main thread handles no more events: from now on
// wait_on_main_thread() waits for nothing.
void main_thread_done();

// Whether the calling thread is the application's main thread (true
// without an application: nothing else runs then).
bool on_main_thread_now();
