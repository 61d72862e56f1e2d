#pragma once

#include "devices/full_read_records.h"

#include <QList>
#include <QString>
#include <optional>

// The live readings as rows of a caption and a value with its unit, shared by
// the screens' readings tables and the electromagnetic report.

struct LiveReadingRow {
    QString caption;
    QString value;
};

struct LiveReadingRows {
    QList<LiveReadingRow> rows;
    bool complete = true;
};

// What one row shows: its caption, the value and the value's unit code
// (nullptr: milliamperes, for the loop current).
struct LiveReading {
    const char *caption;
    std::optional<double> LiveReadings::*value;
    std::optional<int> LiveReadings::*unit;   // nullptr: the value is in `fixed_unit`
    const char *fixed_unit = "мА";
};

// The rows of the values there, in the order of `readings`, each value with
// `decimals` decimals and its unit's label. A value without its unit code
// ends the rows there, with `complete` false.
LiveReadingRows live_reading_rows(const LiveReadings &values, const QList<LiveReading> &readings, int decimals);

// The electromagnetic screens' rows, which its report shares: flow rate,
// forward total, reverse total, their difference and loop current, with two
// decimals.
LiveReadingRows electromag_live_reading_rows(const LiveReadings &values);

// The vortex screens' rows: flow rate, total, percent of range and loop
// current, with three decimals (the report words its lines its own way).
LiveReadingRows vortex_live_reading_rows(const LiveReadings &values);

// A device of no family the program knows: its four dynamic variables by
// their HART names, each in the unit it gives, and the loop current, with
// three decimals.
LiveReadingRows generic_live_reading_rows(const LiveReadings &values);
