#pragma once

#include "journal/journal_record.h"

#include <QString>
#include <optional>

// The journal of changes: one file of JSON Lines, appended to and never
// rewritten, in the program's data folder. Each record is flushed and synced
// to the disk before the call returns, so a crash or a pulled cable loses at
// most the record being written. At `rotate_at` bytes the file is renamed
// with its date and a number, so that names sort in the order the files were
// made ("journal-20261216-101500-000.jsonl"), and a new one begun.
class WriteJournal {
public:
    // `path`: the journal file; empty: `default_journal_path()`.
    explicit WriteJournal(QString path = {});

    // {AppDataLocation}/journal.jsonl.
    static QString default_journal_path();

    // The intent, on the disk when this returns: its id, or nothing when it
    // could not be written (error() says why).
    std::optional<QString> record_intent(const JournalIntent &intent);
    // The outcome of the intent `id`; false when it could not be written.
    bool record_outcome(const QString &id, const JournalOutcome &outcome);

    QString error() const { return error_; }
    QString path() const { return path_; }

    qint64 rotate_at = 10 * 1024 * 1024;

private:
    bool append(const QJsonObject &record);
    bool rotate_if_full();

    QString path_;
    QString error_;
};

// The files of a journal, oldest first: the rotated ones by their dates, then
// the current one.
QStringList journal_files(const QString &path);
