#pragma once

#include "devices/device_records.h"
#include "devices/vortex_codec.h"
#include "devices/vortex_specific.h"

#include <optional>

// Whether a response code is one of the HART warnings: the command was carried
// out, the instrument only remarks on it (8 "set to nearest possible value").
bool is_warning_code(int response_code);

// What became of a write, judged from the instrument's reply, so that a write
// the instrument refused is never reported as done.
struct WriteOutcome {
    enum Kind { Done, DoneWithWarning, Failed };
    Kind kind = Failed;
    QString reason;   // the warning or the failure in words; empty when done

    bool applied() const { return kind != Failed; }
};

WriteOutcome judge_write(const std::optional<Response> &response);
// The same, with the command's own meanings of some codes (HART gives the
// codes from 9 up a meaning per command) ahead of the universal table's.
WriteOutcome judge_write(const std::optional<Response> &response, const CodeTexts &command_texts);

// The same judgement of a vortex device-specific command: its response text
// (from the layout file) is the warning or the failure.
WriteOutcome judge_command(const CommandResult &result);

// The text of the response code of a reply that refused its command (neither
// success nor a warning); nothing for any other code, or none.
std::optional<QString> refusal_text(std::optional<int> response_code);
