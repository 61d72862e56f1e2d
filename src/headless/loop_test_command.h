#pragma once

#include "headless/headless_meter.h"
#include "headless/headless_monitor.h"
#include "headless/option_values.h"

#include <QList>

// The loop test without a window: tarvolen --port PORT --loop-test 4,12,20 [--hold S].

struct LoopTestRequest {
    QString port;
    QList<double> currents;   // mA, in the order they are fixed
    int hold_ms = 10000;      // how long each current is held
    std::optional<int> address;   // --address: the meter at this polling address of a loop
};

// Detects the instrument, fixes each current in turn (command 40), prints the
// current the meter confirms and holds it; then, always — after the last
// value, a refusal, or a stop asked by `on_stop` — sends command 40 with 0 so
// the current follows the measurement again. Exit status: EXIT_DONE, every
// current fixed and the meter returned; EXIT_PARTLY_FAILED, a current refused
// or the test stopped early (by the user or a lost port); EXIT_FAILED, no meter, or the return was not
// confirmed (the meter may still hold a fixed current: said on standard output).
HeadlessOutcome headless_loop_test(const LoopTestRequest &request, const LinkOpener &open_link,
                                   const StopSignal &on_stop);

// The command: checks the values, asks the service password, runs the test.
HeadlessOutcome run_loop_test(const OptionValues &values);
