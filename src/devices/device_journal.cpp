/*
 * Records a write in two steps: journal_intent stores what is about to be sent and returns an id,
 * and journal_outcome later attaches the result to that id. Both do nothing without a journal, and
 * a failed record is reported through the context's `warn` and not thrown. learn_tag updates the
 * meter's tag in the same shared context, so later intents carry it.
 */
#include "devices/device_journal.h"

#include "hart/hart_frame.h"
#include "utils/engineer_name.h"

std::optional<QString> DeviceJournal::journal_intent(const QByteArray &request)
{
    if (!journal || !journal->journal)
        return std::nullopt;
    // A request whose command cannot be read is still recorded, with -1 as its command.
    const int command = hart::request_command(request).value_or(-1);
    // A write without its maker's words is recorded by its command and data.
    const JournalNote note = journal_note ? *journal_note
                                          : write_note(QStringLiteral("команда %1").arg(command), std::nullopt,
                                                       hart::hex_text(hart::request_data(request)).toUpper());
    JournalIntent intent;
    intent.level = journal->level;
    intent.engineer = engineer_name();
    intent.port = journal->port;
    intent.meter = journal->meter;
    intent.command = command;
    intent.operation = note.operation;
    intent.label = note.label;
    intent.old_value = note.old_value;
    intent.new_value = note.new_value;
    const std::optional<QString> id = journal->journal->record_intent(intent);
    // The missing id is also returned, which makes journal_outcome skip this write.
    if (!id && journal->warn)
        journal->warn(journal_failure_line(journal->journal->error()));
    return id;
}

void DeviceJournal::journal_outcome(const std::optional<QString> &id, const TransactionOutcome &transaction)
{
    // A transaction may yield no outcome to record; the intent then stays as it was written.
    const std::optional<JournalOutcome> outcome = journal_outcome_of(transaction);
    if (!id || !outcome || !journal || !journal->journal)
        return;
    if (!journal->journal->record_outcome(*id, *outcome) && journal->warn)
        journal->warn(journal_failure_line(journal->journal->error()));
}

void DeviceJournal::learn_tag(const QString &tag)
{
    // The journal, and whatever names the meter, say it by its tag as the meter holds it.
    if (!journal || journal->meter.tag == tag)
        return;
    // Stored before the callback runs, so a listener that reads the context sees the new tag.
    journal->meter.tag = tag;
    if (journal->tag_changed)
        journal->tag_changed();
}
