#pragma once

#include "devices/range_write.h"
#include "headless/headless_meter.h"
#include "headless/option_values.h"

// A meter's configuration without a window:
//   tarvolen --port PORT --save-config FILE
//   tarvolen --port PORT --compare-config FILE
//   tarvolen --port PORT --restore-config FILE [--yes] [--password-stdin]
//   tarvolen --port PORT --restore-config FILE --address N,M,… [--with-identity]
//   tarvolen --compare-config FILE --with FILE

struct ConfigRequest {
    enum Operation { Save, Compare, Restore };
    Operation operation = Save;
    QString port;
    QString file;
    QString with;   // --with: the file a comparison takes instead of a meter; no port then
    bool yes = false;   // restore: write; without it the plan is printed and nothing written
    // Restore: the identity texts written to whichever meter, the file's
    // own or another; without it they go only to the file's own meter, and
    // to none of several.
    bool with_identity = false;
    // --address: the meter at this polling address of a loop; a restore
    // takes several, one after another.
    QList<int> addresses;
};

// Checks the file first (a save's folder, a compare's or restore's file), then
// detects the instrument on the port as the main window does and runs the
// operation; its lines go to standard output, the frames to standard error
// with --verbose, the reason of a failure in the outcome. Exit status: EXIT_DONE, the meter as the file has
// it; EXIT_FAILED, nothing done (the file refused, no instrument, the file not
// written); EXIT_PARTLY_FAILED, reads or writes failed; EXIT_DIFFERS, a
// comparison found differences (a restore without --yes: values to write).
// A restore to several meters tells each one's plan and writes and ends it
// with a line naming the meter and its outcome; a meter that does not answer
// or is of another family is its own line and the next goes on; the status
// is the worst of the meters'. A comparison of two files opens no port.
HeadlessOutcome headless_config(const ConfigRequest &request, const LinkOpener &open_link,
                                const UnitChangeWait &wait_after_unit_change);

// The command: checks the operation, --port, the file and the options that
// go with a restore only, asks for the service password before a restore
// with --yes (refused: nothing sent), then runs the operation on the serial
// port.
HeadlessOutcome run_config(const OptionValues &values);

// The refusal of --yes given without the restore; `name` without the dashes.
QString restore_only_refusal(const QString &name);
// The refusal of --with given without --compare-config.
QString second_file_refusal();
