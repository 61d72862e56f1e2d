#pragma once

#include <QString>

// What the program's exit status tells a script, the same for every command
// that works without a window.
enum ExitStatus {
    EXIT_DONE = 0,           // done
    EXIT_FAILED = 1,         // failed, nothing made
    EXIT_WRONG_USAGE = 2,    // wrong command line; nothing was tried
    EXIT_PARTLY_FAILED = 3,  // made, but some reads or writes failed
    EXIT_DEVICE_FAULT = 3,   // the status was read: the meter reports a fault
    EXIT_DIFFERS = 4,        // a comparison found differences
};

// The list of exit statuses for --help, the same in every help text.
QString exit_status_text();
