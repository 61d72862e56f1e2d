#pragma once

#include "devices/device_records.h"
#include "devices/response_codes.h"

#include <optional>

class BaseDevice;

// Whether a response code is one of the HART warnings: the command was carried
// out, the instrument only remarks on it (8 "set to nearest possible value").
bool is_warning_code(int response_code);

// What became of a write, judged from the instrument's reply, so that a write
// the instrument refused is never reported as done.
struct WriteOutcome {
    enum Kind {
        Done,
        DoneWithWarning,
        Failed,    // refused, or no reply that says what became of it
        Unknown,   // the port was lost once the request had gone out
        NotSent,   // the port was lost before it went out
    };
    Kind kind = Failed;
    QString reason;        // the warning or the failure in words; empty when done
    bool refused = false;  // Failed: the instrument answered with a code that refused it

    bool applied() const { return kind == Done || kind == DoneWithWarning; }
    // Whether the instrument holds what it held before: it refused, or never got the request.
    bool left_as_it_was() const { return refused || kind == NotSent; }
};

WriteOutcome judge_write(const std::optional<Response> &response);
// The same, with the command's own meanings of some codes (HART gives the
// codes from 9 up a meaning per command) ahead of the universal table's.
WriteOutcome judge_write(const std::optional<Response> &response, const CodeTexts &command_texts);
// The same, a missing reply told apart by what became of the driver's last
// transaction (a lost port); `device` is the driver that made the write.
WriteOutcome judge_write(const std::optional<Response> &response, const BaseDevice &device,
                         const CodeTexts &command_texts = {});

// A reply's response code judged, `text` being that code in words: the
// warning or the failure.
WriteOutcome judge_response_code(int response_code, const QString &text);
// A write that got no reply because the port was lost, told by the driver's
// last transaction; nothing when the port was not lost.
std::optional<WriteOutcome> lost_port_write(const BaseDevice &device);

// The text of the response code of a reply that refused its command (neither
// success nor a warning); nothing for any other code, or none.
std::optional<QString> refusal_text(std::optional<int> response_code);
