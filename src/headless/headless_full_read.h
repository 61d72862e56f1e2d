#pragma once

#include "headless/headless_meter.h"

#include <QString>
#include <QStringList>

// The full read without a window: tarvolen --port PORT --full-read [--output FILE].

// Refuses an `output` that no report could be saved to before the port is
// opened. Detects the instrument on `port` as the main window does, runs the service
// driver's full read and writes the report the service screen would save:
// to `output` (atomically) or, when `output` is empty, to standard output
// after the frames, between marker lines. Frames go to standard output.
HeadlessOutcome headless_full_read(const QString &port, const QString &output, const LinkOpener &open_link);

// Parses the command line (with --help), runs the full read on the serial
// port, prints the reason to standard error and returns the exit status.
int run_headless_full_read(const QStringList &arguments);
