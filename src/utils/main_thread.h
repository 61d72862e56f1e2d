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

// Whether the calling thread is the application's main thread (true
// without an application: nothing else runs then).
bool on_main_thread_now();
