#pragma once

#include <functional>

// Calls `handler` on the thread of the running application's event loop each
// time the user asks a console program to stop: Ctrl+C, a termination signal
// or the terminal hanging up (SIGINT, SIGTERM, SIGHUP) on POSIX systems; Ctrl+C, Ctrl+Break or the console
// window closing on Windows. The program then goes on until it ends itself.
// Needs the application object; set once per run.
void call_on_stop_signal(std::function<void()> handler);
