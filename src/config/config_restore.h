#pragma once

#include "config/config_compare.h"
#include "config/config_meter.h"
#include "devices/range_write.h"

#include <functional>

// Where the lines of an operation go: the screen's log or standard output.
using LineSink = std::function<void(const QString &line)>;

// One write of the family that a restore makes, and the values it sends.
struct RestoreStep {
    int write = 0;              // its place in the family's writes
    // Every setting the write carries, in the write's order: a row of
    // `writes` is sent as the file has it; a companion sent beside one (the
    // tag when only the date differs) as the file has it, else as the meter
    // held it.
    QList<ConfigRow> carried;
    QList<ConfigRow> written;   // those of `writes`, told and counted
};

// Which meters a restore writes the identity texts (tag, descriptor, date,
// message, long tag) to.
enum class IdentityWrites {
    SameMeter,   // only to the meter the file was read from: another keeps its own
    None,        // to none: every meter keeps its own
    Every,       // to every meter of the family
};

// What a restore would write.
struct RestorePlan {
    QList<ConfigRow> writes;     // the values that differ and are written, in the file's order
    QList<ConfigRow> withheld;   // differing values of the groups kept as the meter has them
    bool other_meter = false;    // the file was read from another device id
    QList<ConfigGroup> groups;   // the groups whose values are written
    QList<RestoreStep> steps;    // the writes that carry `writes`, in the order they are made

    // The plan in lines: what is written ("   • Тег: «A» → «B»") and what is
    // left as it is and why.
    QStringList lines() const;
    // The rows of `comparison` in the groups written: what the meter is to
    // hold as the file has it after the restore.
    ConfigComparison written_groups(ConfigComparison comparison) const;
};

// Only values that differ are written. To another meter of the family (its
// device id differs) the configuration group, and the identity texts with
// IdentityWrites::Every: its calibration stays its own. IdentityWrites::None
// keeps the identity texts of every meter.
RestorePlan plan_restore(const MeterConfig &file, const ConfigMeterInfo &meter, const ConfigComparison &comparison,
                         IdentityWrites identity = IdentityWrites::SameMeter);

struct RestoreWrites {
    int written = 0;   // values the meter took
    int failed = 0;    // values it refused or that were not sent
};

// Writes the plan's steps, each judged from the meter's reply, in the
// family's order: identity texts (tag, descriptor and date in one command),
// then the configuration (the vortex measuring mode before the range, whose
// units depend on it; the range unit, `wait`, then the range), then the
// calibration. A failure is told and the next write goes on; a write that
// needs the one before it (the range after the mode) is not made when that
// one was refused.
RestoreWrites write_restore_plan(ConfigMeter &meter, const RestorePlan &plan, const LineSink &say,
                                 const UnitChangeWait &wait);
