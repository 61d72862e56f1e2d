#pragma once

#include "guis/screen_sink.h"
#include "utils/error_text.h"

#include <QString>
#include <functional>

// Runs one guarded step of a handler: an error it raises is written as
// `line_of(e)`, and the handler decides from the result (whether the step ran
// to its end) how to go on.
bool guarded_call(const ScreenSink &log, const std::function<QString(const QString &error)> &line_of,
                  const std::function<void()> &step);

// The same, with the error written as "{error_line}: {e}".
bool guarded_call(const ScreenSink &log, const QString &error_line, const std::function<void()> &step);
