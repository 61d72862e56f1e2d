#pragma once

#include "journal/journal_record.h"

#include <QStringList>
#include <functional>

// Reads a journal of changes record by record, never the whole of it into
// memory: each file line by line, oldest file first. An outcome joins its
// intent; an intent whose outcome has not come within the next
// `OUTCOME_WINDOW` lines never got one (the program stopped between them)
// and is given as «результат неизвестен». A line that is no record (power
// lost while it was written) is skipped and said once per file in
// `warnings()`.
class JournalReader {
public:
    static constexpr int OUTCOME_WINDOW = 1000;

    // `path`: the journal file, as WriteJournal has it; its rotated files are read too.
    explicit JournalReader(QString path);

    // Hands each record to `take` in the order of the intents; `take`
    // returns false to stop. False when a file could not be opened
    // (warnings() says which).
    bool read(const std::function<bool(const JournalRecord &)> &take);

    QStringList warnings() const { return warnings_; }

private:
    QString path_;
    QStringList warnings_;
};
