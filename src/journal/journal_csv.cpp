#include "journal/journal_csv.h"

#include "journal/journal_reader.h"
#include "utils/csv_text.h"

#include <QSaveFile>

namespace {

QByteArray csv_line(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << csv_field(field);
    return (quoted.join(CSV_SEPARATOR) + CSV_LINE_END).toUtf8();
}

} // namespace

QByteArray journal_csv_heading()
{
    return CSV_BYTE_ORDER_MARK + csv_line(journal_field_names());
}

QByteArray journal_csv_row(const JournalRecord &record)
{
    return csv_line(journal_fields(record));
}

JournalExport export_journal_csv(const QString &journal_path, const JournalQuery &query, const QString &csv_path)
{
    JournalExport result;
    QSaveFile file(csv_path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    bool written = file.write(journal_csv_heading()) >= 0;
    JournalReader reader(journal_path);
    const bool read = written && reader.read([&](const JournalRecord &record) {
        if (!journal_matches(query, record))
            return true;
        written = file.write(journal_csv_row(record)) >= 0;
        result.records += written ? 1 : 0;
        return written;
    });
    result.warnings = reader.warnings();
    if (!written) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!read) {
        result.error = QStringLiteral("журнал изменений прочитан не полностью");
        file.cancelWriting();
        return result;
    }
    result.saved = file.commit();
    if (!result.saved)
        result.error = file.errorString();
    return result;
}
