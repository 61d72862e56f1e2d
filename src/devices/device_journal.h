#pragma once

#include "devices/journal_context.h"
#include "devices/transaction_outcome.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// A driver's part that keeps the journal of changes of its meter: every
// frame that may change the meter is recorded before it goes out and its
// outcome after the reply (the transaction asks for both), and the meter's
// tag is kept as the drivers read or write it.
class DeviceJournal {
public:
    // The journal of changes of the meter: every frame that may change it
    // (each command but those that only ask) is recorded before it goes out
    // and its outcome after the reply. Nothing: not recorded.
    std::shared_ptr<JournalContext> journal;
    // The writes being made, in their maker's words (see JournalNoteScope).
    std::optional<JournalNote> journal_note;

protected:
    DeviceJournal() = default;
    ~DeviceJournal() = default;

    // The intent of the write `request` makes: its id, nothing when not recorded.
    std::optional<QString> journal_intent(const QByteArray &request);
    // What became of that write, recorded with the intent `id`.
    void journal_outcome(const std::optional<QString> &id, const TransactionOutcome &transaction);
    // The meter's tag as read or written: kept in the journal's context,
    // told to its `tag_changed` when it differs.
    void learn_tag(const QString &tag);
};
