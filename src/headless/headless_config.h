#pragma once

#include "headless/headless_meter.h"

#include <QStringList>

// A meter's configuration without a window:
//   tarvolen --port PORT --save-config FILE
//   tarvolen --port PORT --compare-config FILE
//   tarvolen --port PORT --restore-config FILE [--yes] [--password-stdin]

struct ConfigRequest {
    enum Operation { Save, Compare, Restore };
    Operation operation = Save;
    QString port;
    QString file;
    bool yes = false;   // restore: write; without it the plan is printed and nothing written
};

// Checks the file first (a save's folder, a compare's or restore's file), then
// detects the instrument on the port as the main window does and runs the
// operation; its lines and the frames go to standard output, the reason of a
// failure (1 or 3) in the outcome. Exit status: 0 done, the meter as the file
// has it; 1 nothing done (the file refused, no instrument, the file not
// written); 3 done, but reads or writes failed; 4 a comparison found
// differences (a restore without --yes: values to write).
HeadlessOutcome headless_config(const ConfigRequest &request, const LinkOpener &open_link,
                                const std::function<void()> &wait_after_unit_change);

// Asks for the service password, from standard input when `from_stdin`, else
// typed on the terminal. Empty when it was given right; else why the service
// level is refused.
using ServiceLevelGate = std::function<QString(bool from_stdin)>;

// Parses the command line (with --help), asks `service_level` before a
// restore (refused: exit status 2, nothing sent), runs the operation on the
// serial port, prints the reason to standard error and returns the exit status.
int run_headless_config(const QStringList &arguments, const ServiceLevelGate &service_level);
