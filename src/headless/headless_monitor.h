#pragma once

#include "headless/headless_full_read.h"
#include "monitor/live_monitor.h"
#include "monitor/monitor_csv.h"

#include <functional>

// The monitor without a window:
//   tarvolen --port PORT --monitor [--interval S] [--count N] [--csv FILE]

struct MonitorRequest {
    QString port;
    MonitorPlan plan;
    QString csv;   // where to write every sample as it comes; empty: no file
};

// Registers what to call when the user asks the program to stop.
using StopSignal = std::function<void(std::function<void()> stop)>;

// One line per sample: the local time, then each value with its unit, or
// "нет ответа".
QString monitor_line(const LiveSample &sample, const QList<LiveColumn> &columns);

// Checks the CSV's folder first, then detects the instrument on the port as
// the main window does and reads its live values as the plan says, printing
// one line per sample to standard output and writing it to the CSV, when asked
// for (see MonitorCsvFile: the heading at the start, in the family's factory
// units until a sample brings the meter's own), until the plan's count is
// reached, a stop is asked for or the link breaks. Then the port is closed.
// Exit status: 0 every sample answered; 3 samples were made but some went
// unanswered or the link broke; 1 nothing made (no port, no instrument, the
// CSV not written); 2 the CSV's folder does not exist or takes no new file.
HeadlessOutcome headless_monitor(const MonitorRequest &request, const LinkOpener &open_link,
                                 const StopSignal &on_stop);

// Parses the command line (with --help), runs the monitor on the serial port
// until done or Ctrl+C, prints the reason to standard error and returns the
// exit status (2 for a wrong command line).
int run_headless_monitor(const QStringList &arguments);
