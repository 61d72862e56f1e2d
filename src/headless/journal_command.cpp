#include "headless/journal_command.h"

#include "headless/exit_status.h"
#include "journal/journal_csv.h"
#include "journal/journal_reader.h"
#include "journal/write_journal.h"
#include "reports/report_file.h"
#include "utils/console.h"
#include "utils/csv_text.h"
#include "utils/dash.h"

namespace {

const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");

} // namespace

QString journal_line(const JournalRecord &record)
{
    const JournalIntent &i = record.intent;
    return QStringLiteral("%1 | %2 | инженер %3 | %4 | %5 ID %6, тег %7, адрес %8 | %9 | %10: %11 → %12 | команда %13 | %14")
        .arg(csv_time(journal_local_time(record)), i.level, or_dash(i.engineer), i.port, i.meter.model,
             i.meter.device_id, or_dash(i.meter.tag), QString::number(i.meter.polling_address), i.operation)
        .arg(i.label, old_value_text(record), i.new_value, QString::number(i.command), marked_outcome_text(record));
}

HeadlessOutcome list_journal(const JournalRequest &request)
{
    if (!request.csv.isEmpty()) {
        const QString problem = report_path_problem(request.csv);
        if (!problem.isEmpty())
            return {EXIT_WRONG_USAGE, QStringLiteral("--csv: %1").arg(problem)};
        const JournalExport exported = export_journal_csv(request.journal_path, request.query, request.csv);
        for (const QString &warning : exported.warnings)
            print_error_line(warning);
        if (!exported.saved)
            return {EXIT_FAILED,
                    QStringLiteral("не удалось сохранить CSV в %1: %2").arg(request.csv, exported.error)};
        print_result(QStringLiteral("✅ Записей в %1: %2").arg(request.csv).arg(exported.records));
        return {EXIT_DONE, {}};
    }
    JournalReader reader(request.journal_path);
    const bool read = reader.read([&request](const JournalRecord &record) {
        if (journal_matches(request.query, record))
            print_result(journal_line(record));
        return true;
    });
    for (const QString &warning : reader.warnings())
        print_error_line(warning);
    if (!read)
        return {EXIT_FAILED, QStringLiteral("журнал изменений %1 прочитан не полностью").arg(request.journal_path)};
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_journal(const OptionValues &values)
{
    JournalRequest request;
    request.journal_path = WriteJournal::default_journal_path();
    request.csv = values.value(QStringLiteral("csv"));
    if (values.is_set(QStringLiteral("device-id"))) {
        const std::optional<QString> id = journal_device_id(values.value(QStringLiteral("device-id")));
        if (!id)
            return {EXIT_WRONG_USAGE,
                    QStringLiteral("--device-id: от одной до шести шестнадцатеричных цифр, например 0A12F3 (см. --help)")};
        request.query.device_id = *id;
    }
    if (values.is_set(QStringLiteral("since"))) {
        const QDate since = QDate::fromString(values.value(QStringLiteral("since")), DATE_FORMAT);
        if (!since.isValid())
            return {EXIT_WRONG_USAGE, QStringLiteral("--since: дата в виде ГГГГ-ММ-ДД, например 2026-03-14 (см. --help)")};
        request.query.since = since;
    }
    if (values.is_set(QStringLiteral("csv")) && request.csv.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("--csv требует имя файла (см. --help)")};
    return list_journal(request);
}
