#pragma once

#include "devices/device_records.h"

#include <QStringList>
#include <QVariantMap>
#include <exception>

// The outcome of a service driver's full read. `data` holds one record per
// block; a key is present only when its step gave a result, and a key present
// with an invalid QVariant stands for a value the instrument did not give.
// `errors` holds "{step label}: {error}" for each step that failed with an error.
struct FullReadResult {
    QVariantMap data;
    QStringList errors;
};

// Runs one step of a full read: an error it throws becomes "{label}: {error}"
// in `errors`, and the read goes on.
template <typename Step>
void guarded_step(FullReadResult &result, const QString &label, Step &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        result.errors << label + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

// The command-3 record as a full-read block.
QVariantMap live_values_record(const LiveValues &values);
