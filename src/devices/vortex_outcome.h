#pragma once

#include "devices/vortex_specific.h"
#include "devices/write_outcome.h"

// A vortex device-specific command judged as judge_write judges a reply: its
// response text (from the layout file) is the warning or the failure.
WriteOutcome judge_command(const CommandResult &result);
// The same, a missing response code told apart by what became of the
// driver's last transaction (a lost port); `device` is the driver that sent it.
WriteOutcome judge_command(const CommandResult &result, const BaseDevice &device);
