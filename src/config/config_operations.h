#pragma once

#include "config/config_restore.h"
#include "devices/range_write.h"

// Save, compare and restore as the window and the command line run them:
// each reads the meter, tells what it did through `say`, and gives an
// outcome from which the exit status follows. On a port session an operation
// ends with OperationCancelled when the user cancels it: a restore first says
// what it had written ("⚠️ Восстановление прервано: …").

struct ConfigOutcome {
    enum Kind {
        Done,           // done; a comparison found the meter as the file has it
        PartlyFailed,   // done, but some reads or writes failed
        Differs,        // a comparison found differences (a restore wrote none)
        Failed,         // nothing done: no values read, the file not written, a file of another family
    };
    Kind kind = Failed;
    std::optional<ConfigComparison> comparison;   // the last comparison made
    // Failed and PartlyFailed: what went wrong, in one line of its own.
    QString reason;
};

// Reads the meter and writes the file atomically. Refused when the meter gave
// no value at all.
ConfigOutcome save_config(ConfigMeter &meter, const QString &path, const LineSink &say);

// Reads the meter and compares it with the file, value by value.
ConfigOutcome compare_config(ConfigMeter &meter, const MeterConfig &file, const LineSink &say);

// Compares two files, value by value, without a meter: Done when they hold
// the same values, Differs when a value differs or is in one file only; a
// pair of two families is refused.
ConfigOutcome compare_config_files(const MeterConfig &first, const MeterConfig &second, const ComparedFiles &files,
                                   const LineSink &say);

// Shown the comparison and the plan of a restore; says whether to write.
using RestoreConfirm = std::function<bool(const ConfigComparison &comparison, const RestorePlan &plan)>;

// Compares, plans, asks `confirm` (not asked when nothing is to be written),
// writes what differs (see write_restore_plan) and compares again. The final
// comparison covers the groups written (see plan_restore: `identity` says
// which meters take the identity texts).
ConfigOutcome restore_config(ConfigMeter &meter, const MeterConfig &file, const LineSink &say,
                             const RestoreConfirm &confirm, const UnitChangeWait &wait,
                             IdentityWrites identity = IdentityWrites::SameMeter);
