#pragma once

#include "devices/write_outcome.h"
#include "guis/screen_sink.h"

// Writes what became of a write, judged from the instrument's reply: the done
// line when the instrument carried it out (and a "⚠️" line with the warning
// it gave), else the failure line with the reason after ": ". Returns whether
// the write was done.
bool report_write(const ScreenSink &log, const WriteOutcome &outcome, const QString &done_line,
                  const QString &failed_line);
