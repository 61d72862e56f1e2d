#pragma once

#include <QString>
#include <functional>

// Lines for standard output: the frames of every transaction and the drivers'
// diagnostics. Tests swap the sink to read what would be printed.
using ConsoleSink = std::function<void(const QString &line)>;

void console_print(const QString &line);

// Replaces the sink and returns the previous one; an empty sink restores stdout.
ConsoleSink set_console_sink(ConsoleSink sink);
