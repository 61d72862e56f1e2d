#pragma once

#include "devices/range_write.h"
#include "headless/headless_meter.h"
#include "headless/option_values.h"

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
    std::optional<int> address;   // --address: the meter at this polling address of a loop
};

// Checks the file first (a save's folder, a compare's or restore's file), then
// detects the instrument on the port as the main window does and runs the
// operation; its lines go to standard output, the frames to standard error
// with --verbose, the reason of a failure in the outcome. Exit status: EXIT_DONE, the meter as the file has
// it; EXIT_FAILED, nothing done (the file refused, no instrument, the file not
// written); EXIT_PARTLY_FAILED, reads or writes failed; EXIT_DIFFERS, a
// comparison found differences (a restore without --yes: values to write).
HeadlessOutcome headless_config(const ConfigRequest &request, const LinkOpener &open_link,
                                const UnitChangeWait &wait_after_unit_change);

// The command: checks the operation, --port, the file and the options that
// go with a restore only, asks for the service password before a restore
// with --yes (refused: nothing sent), then runs the operation on the serial
// port.
HeadlessOutcome run_config(const OptionValues &values);

// The refusal of --yes given without the restore; `name` without the dashes.
QString restore_only_refusal(const QString &name);
