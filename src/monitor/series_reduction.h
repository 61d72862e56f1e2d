#pragma once

#include "monitor/sample_store.h"

#include <QList>
#include <QPointF>

// A stretch of one variable's line without a gap: points of (time in
// milliseconds since the epoch, value), in the order taken.
using LineStretch = QList<QPointF>;

// The line of one variable over the samples taken from `from_ms` to `to_ms`,
// as a chart draws it: the span is cut into `columns` equal slices, and each
// slice keeps at most two points, its lowest and its highest value in the
// order they were taken. So the line has at most 2 × columns points however
// many samples the span holds, and no peak is lost. A sample without a reply,
// whose value is no finite number, or (when `unit` is given) whose value is in
// another unit, breaks the line there.
QList<LineStretch> reduced_line(const SampleStore &store, LiveVariable variable, qint64 from_ms, qint64 to_ms,
                                int columns, std::optional<int> unit = std::nullopt);
