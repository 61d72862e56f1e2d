#pragma once

#include "hart/serial_link.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The full read without a window: tarvolen --port PORT --full-read [--output FILE].

// Opens a port by name; throws LinkError when it cannot.
using LinkOpener = std::function<std::shared_ptr<SerialLink>(const QString &port)>;

struct HeadlessOutcome {
    int exit_code = 1;   // an ExitStatus: done, failed, wrong usage, report with read errors
    QString reason;      // the line for standard error; empty when there is nothing to say
};

// Refuses an `output` that no report could be saved to before the port is
// opened. Detects the instrument on `port` as the main window does, runs the service
// driver's full read and writes the report the service screen would save:
// to `output` (atomically) or, when `output` is empty, to standard output
// after the frames, between marker lines. Frames go to standard output.
HeadlessOutcome headless_full_read(const QString &port, const QString &output, const LinkOpener &open_link);

// Parses the command line (with --help), runs the full read on the serial
// port, prints the reason to standard error and returns the exit status.
int run_headless_full_read(const QStringList &arguments);
