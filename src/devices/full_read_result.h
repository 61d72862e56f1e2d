#pragma once

#include "devices/base_device.h"
#include "devices/full_read_records.h"

#include <QStringList>
#include <exception>
#include <optional>

// The outcome of a service driver's full read: what it learned (`data`, the
// meter family's record) and, in the order of the steps, "{step label}: {why}"
// for each step that got nothing or failed (`errors`).
template <typename Data>
struct FullReadResult {
    Data data;
    QStringList errors;
};

using ElectromagFullRead = FullReadResult<ElectromagFullData>;
using VortexFullRead = FullReadResult<VortexFullData>;

// Why a step that got no reply, a short one or the wrong slot failed.
inline const QString NOTHING_READ = QStringLiteral("нет данных");

// Runs one step of a full read, told first to the device's `on_step`. The
// step returns nothing when it got its data, or the reason it did not; that
// reason, or the text of an error it throws, becomes "{label}: {reason}" in
// `errors`, and the read goes on.
template <typename Step>
void guarded_step(QStringList &errors, const BaseDevice &device, const QString &label, Step &&step)
{
    if (device.on_step)
        device.on_step(label);
    std::optional<QString> failure;
    try {
        failure = step();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure)
        errors << label + QStringLiteral(": ") + *failure;
}

// A step whose operation gives a record or nothing: `fill` takes the record.
// Nothing is recorded as "{label}: {why}": the text of the response code with
// which the instrument refused the command (`device.last_refusal()`), or
// "нет данных" when no reply, a short one or one for another slot came.
template <typename Device, typename Read, typename Fill>
void read_step(QStringList &errors, const Device &device, const QString &label, Read &&read, Fill &&fill)
{
    guarded_step(errors, device, label, [&]() -> std::optional<QString> {
        const auto record = read();
        if (!record)
            return device.last_refusal().value_or(NOTHING_READ);
        fill(*record);
        return std::nullopt;
    });
}
