#pragma once

#include "config/config_compare.h"
#include "config/config_meter.h"

#include <functional>

// Where the lines of an operation go: the screen's log or standard output.
using LineSink = std::function<void(const QString &line)>;

// What a restore would write.
struct RestorePlan {
    QList<ConfigRow> writes;     // the values that differ and are written, in the file's order
    QList<ConfigRow> withheld;   // differing identity texts and calibration kept on another meter
    bool other_meter = false;    // the file was read from another device id

    // The plan in lines: what is written ("   • Тег: «A» → «B»") and, on
    // another meter, what is left as it is and why.
    QStringList lines() const;
};

// Only values that differ are written. To another meter of the family (its
// device id differs) only the configuration group: its identity texts and
// its calibration stay its own.
RestorePlan plan_restore(const MeterConfig &file, const ConfigMeterInfo &meter, const ConfigComparison &comparison);

struct RestoreWrites {
    int written = 0;   // values the meter took
    int failed = 0;    // values it refused or that were not sent
};

// Writes the plan's values, each judged from the meter's reply, in a fixed
// order: identity texts (tag, descriptor and date in one command), then the
// configuration (the vortex measuring mode before the range, whose units
// depend on it; the range unit, `wait`, then the range), then the
// calibration. A value the restore needs beside a differing one (the tag when
// only the date differs) comes from the file, else from the meter as read.
// A failure is told and the next write goes on; the range is not written when
// the mode was not taken.
RestoreWrites write_restore_plan(ConfigMeter &meter, const RestorePlan &plan, const MeterConfig &file,
                                 const MeterConfig &held, const LineSink &say, const std::function<void()> &wait);
