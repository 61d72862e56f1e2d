#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"

#include <QString>

// The full read without a window: tarvolen --port PORT --full-read [--output FILE].

// Marker lines around a report printed on standard output. Every report line
// begins with a fixed caption, so no report line can equal them.
extern const QString REPORT_BEGIN_LINE;
extern const QString REPORT_END_LINE;

// Refuses an `output` that no report could be saved to before the port is
// opened. Detects the instrument on `port` as the main window does, runs the service
// driver's full read and writes the report the service screen would save:
// to `output` (atomically) or, when `output` is empty, to standard output
// between marker lines. The frames go to standard error with --verbose.
HeadlessOutcome headless_full_read(const QString &port, const QString &output, const LinkOpener &open_link,
                                   std::optional<int> address = {});

// The command: checks --port and --output, then runs the full read on the
// serial port.
HeadlessOutcome run_full_read(const OptionValues &values);
