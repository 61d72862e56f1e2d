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
using GenericFullRead = FullReadResult<GenericFullData>;

// Which names a full read gives its steps (in the progress and in `errors`):
// the full read's own, or those the configuration's operations show, in the
// words of the program's glossary ("Длинная метка" for "Имя прибора (Long Tag)").
enum class StepWords { FullRead, Plain };

// One step's name in `words`.
inline QString step_name(StepWords words, const char *full_read, const char *plain)
{
    return QString::fromUtf8(words == StepWords::FullRead ? full_read : plain);
}

// Why a step failed that made no transaction (nothing was sent).
inline const QString NOTHING_READ = QStringLiteral("нет данных");

// Why a step failed whose reply came and was carried out, but held nothing
// the step could use, when the driver said no more of it.
inline QString unusable_reply_words(int command)
{
    return QStringLiteral("в ответе на команду %1 нет нужных данных").arg(command);
}

// Runs one step of a full read, told first to the device's `on_step`. The
// step returns nothing when it got its data, or the reason it did not; that
// reason, or the text of an error it throws, becomes "{label}: {reason}" in
// `errors`, and the read goes on. A lost port is said as such ("порт
// пропал"), and the steps after it are not sent: "{label}: не отправлено:
// порт пропал".
template <typename Step>
void guarded_step(QStringList &errors, BaseDevice &device, const QString &label, Step &&step)
{
    if (device.on_step)
        device.on_step(label);
    device.forget_last_transaction();
    std::optional<QString> failure;
    if (device.stopped_at_lost_port()) {
        failure = not_sent_words();
    } else {
        try {
            failure = step();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        const std::optional<TransactionOutcome> &last = device.last_transaction();
        if (failure && last && last->port_lost())
            failure = outcome_words(*last);
    }
    if (failure)
        errors << label + QStringLiteral(": ") + *failure;
}

// A step whose operation gives a record or nothing: `fill` takes the record.
// Nothing is recorded as "{label}: {why}", the words of what became of the
// step's transaction (outcome_words: "нет ответа", "отказ: …", a broken
// reply, a lost port); for a reply that came but held nothing the step
// could use, what the driver found wrong with it ("ответ на команду 3: 7 байт
// данных, нужно не меньше 9"); "нет данных" when nothing was sent.
template <typename Read, typename Fill>
void read_step(QStringList &errors, BaseDevice &device, const QString &label, Read &&read, Fill &&fill)
{
    guarded_step(errors, device, label, [&]() -> std::optional<QString> {
        const auto record = read();
        if (record) {
            fill(*record);
            return std::nullopt;
        }
        const std::optional<TransactionOutcome> &last = device.last_transaction();
        if (!last)
            return NOTHING_READ;
        if (last->kind == TransactionOutcome::Answered)
            return last->unreadable.isEmpty() ? unusable_reply_words(last->command) : last->unreadable;
        return outcome_words(*last);
    });
}
