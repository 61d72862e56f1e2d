#pragma once

#include <QString>
#include <functional>
#include <optional>

// Lines for the console: the frames of every transaction, the drivers' and
// the link's diagnostics, and a command's results. The window prints them all
// on standard output. A command without a window keeps standard output for
// its results alone: its diagnostics go to standard error, its frames too
// when asked for and nowhere otherwise. Tests swap the sink to read what
// would be printed, results and diagnostics alike.
using ConsoleSink = std::function<void(const QString &line)>;

enum class ConsoleUse {
    Window,           // everything on standard output
    Command,          // results on standard output, diagnostics on standard error, no frames
    VerboseCommand,   // the same, with the frames on standard error
};

// How the program uses the console from now on; the window's until told.
void use_console_for(ConsoleUse use);
// Whether a command without a window prints the frames (--verbose).
bool command_prints_frames();

// A diagnostic line.
void console_print(const QString &line);
// A driver's log entry: a transaction's frames, "📤 {sent}" and "📥 {received}",
// dropped by a command without a window not asked for them; a message (nothing
// sent) is a line of its own.
void console_print_log(const std::optional<QString> &sent, const QString &received);
// A command's result line: standard output.
void print_result(const QString &line);

// Replaces the sink and returns the previous one; an empty sink restores the streams.
ConsoleSink set_console_sink(ConsoleSink sink);
