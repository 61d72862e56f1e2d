#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"
#include "monitor/live_monitor.h"
#include "monitor/monitor_csv.h"

#include <functional>

// The monitor without a window:
//   tarvolen --port PORT --monitor [--interval S] [--count N] [--csv FILE]

struct MonitorRequest {
    QString port;
    MonitorPlan plan;
    QString csv;   // where to write every sample as it comes; empty: no file
    std::optional<int> address;   // --address: the meter at this polling address of a loop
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
// Exit status: EXIT_DONE, every sample answered; EXIT_PARTLY_FAILED, samples
// were made but some went unanswered or the link broke; EXIT_FAILED, nothing
// made (no port, no instrument, the CSV not written); EXIT_WRONG_USAGE, the
// CSV's folder does not exist or takes no new file.
HeadlessOutcome headless_monitor(const MonitorRequest &request, const LinkOpener &open_link,
                                 const StopSignal &on_stop);

// The command: checks --port, --interval, --count and --csv (refused:
// EXIT_WRONG_USAGE), then runs the monitor on the serial port until done or Ctrl+C.
HeadlessOutcome run_monitor(const OptionValues &values);
