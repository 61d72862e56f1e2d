#pragma once

#include "journal/journal_query.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The journal's records as a file a spreadsheet in the Russian locale opens,
// written as the continuous reading's CSV is (utils/csv_text.h): UTF-8 with a
// byte-order mark, ';' between fields, CR LF line ends. The first line names
// the columns of `journal_field_names()`; each record is a line of its
// `journal_fields()`.

// The byte-order mark and the line naming the columns.
QByteArray journal_csv_heading();
// The record's line.
QByteArray journal_csv_row(const JournalRecord &record);

struct JournalExport {
    bool saved = false;
    qint64 records = 0;      // the records written
    QString error;           // why nothing was saved
    QStringList warnings;    // the reader's: files not opened, damaged lines skipped
};

// Writes the records of the journal at `journal_path` that match `query` to
// `csv_path`, oldest first, each as it is read: the journal is never held
// whole. The file is whole or not there: when the journal or the file fails,
// whatever stood at `csv_path` stays.
JournalExport export_journal_csv(const QString &journal_path, const JournalQuery &query, const QString &csv_path);
