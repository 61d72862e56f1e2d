#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"
#include "journal/journal_query.h"

// The journal of changes without a window:
//   tarvolen --journal [--device-id ID] [--since YYYY-MM-DD] [--csv FILE]

struct JournalRequest {
    QString journal_path;   // the journal file, its rotated files beside it
    JournalQuery query;
    QString csv;            // where to write the records; empty: print them
};

// The record in one line for the terminal: "{time} | {level} | {port} |
// {model} ID {device id}, тег {tag}, адрес {address} | {operation} |
// {label}: {old} → {new} | команда {command} | {outcome with its sign}".
QString journal_line(const JournalRecord &record);

// Prints the matching records oldest first, a line each as it is read, or
// writes them to the CSV (see export_journal_csv); the reader's warnings go
// to standard error. Exit status: EXIT_DONE, read (with no record too);
// EXIT_FAILED, a file of the journal could not be read or the CSV not
// written; EXIT_WRONG_USAGE, the CSV's folder does not exist or takes no new file.
HeadlessOutcome list_journal(const JournalRequest &request);

// The command: checks --device-id, --since and --csv (refused:
// EXIT_WRONG_USAGE), then lists the program's journal.
HeadlessOutcome run_journal(const OptionValues &values);
