#pragma once

#include "journal/journal_record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the window's journal and `tarvolen --journal` show of a record, and
// which records they show.

// The record's fields as they are shown, one per heading of
// `journal_field_names()`: the local time with its offset from UTC (the
// computer's clock when it was written), the level, the port, the family,
// the model, the device id, the tag, the polling address, the operation, the
// value's label, the old value ("не прочитано" when never read), the new
// value, the command and the outcome in words (`outcome_text`).
QStringList journal_fields(const JournalRecord &record);
QStringList journal_field_names();

// The time of the record on the computer's clock when it was written.
QDateTime journal_local_time(const JournalRecord &record);

// Which records to show.
struct JournalQuery {
    QString device_id;            // six hexadecimal digits; empty: every meter
    std::optional<QDate> since;   // local date of the first day shown
    std::optional<QDate> until;   // local date of the last day shown
    QString text;                 // found in any shown field, whatever its case; empty: every record
};

// Whether the record is one the query asks for.
bool journal_matches(const JournalQuery &query, const JournalRecord &record);

// The device id as the journal writes it (six upper-case hexadecimal digits)
// from one to six hexadecimal digits typed, zeros put in front; nothing when
// the text is no such id.
std::optional<QString> journal_device_id(const QString &typed);

// The newest matching records of a journal, read through once.
struct JournalSelection {
    QList<JournalRecord> newest_first;   // at most the limit asked for
    qint64 matched = 0;                  // how many records matched in all
    bool read = true;                    // false: a file of the journal could not be opened
    QStringList warnings;                // the reader's: files not opened, damaged lines skipped
};

// Reads the journal at `path` (its rotated files too) and keeps the newest
// `limit` records that match, never more in memory. `stop` is asked between
// records; when it says true the reading ends where it is.
JournalSelection newest_matching(const QString &path, const JournalQuery &query, int limit,
                                 const std::function<bool()> &stop = {});

// The outcome in words with its sign when the write did not go through:
// "❌ отказ: …", "❌ нет ответа", "❌ отменено", "⚠️ результат неизвестен";
// "выполнено…" as it is.
QString marked_outcome_text(const JournalRecord &record);
