#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"

// The meter's status without a window: tarvolen --port PORT --status.

// Detects the instrument on `port`, reads its live values (command 3) for the
// field device status of the reply and prints the status line; when the meter
// says more status is available, reads command 48 and prints its bytes. The
// frames go to standard error with --verbose, the driver's messages there always. Exit status:
// EXIT_DONE, no fault bit; EXIT_DEVICE_FAULT, the meter reports a fault;
// EXIT_FAILED, no status was read.
HeadlessOutcome headless_status(const QString &port, const LinkOpener &open_link, std::optional<int> address = {});

HeadlessOutcome run_status(const OptionValues &values);
