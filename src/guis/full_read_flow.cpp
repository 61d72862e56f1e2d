/*
 * Asks for a path, then builds and writes the report of a full read and logs how that ended.
 */
#include "guis/full_read_flow.h"

#include "guis/log_pane.h"
#include "reports/report_file.h"

#include <QDateTime>

void save_full_read_report(LogPane *log, const ReportSaveDialog &ask_path, const FullReadLines &lines,
                           const QStringList &errors, const std::function<QString()> &report_text)
{
    const std::optional<QString> path = ask_path(report_file_name(lines.file_prefix, QDateTime::currentDateTime()));
    if (!path || path->isEmpty())
        return;
    ReportSave saved;
    // report_text() runs inside the guard, so a raise while building the text is logged here; a
    // write that failed without raising is left to the check of `saved` below.
    if (!guarded_call(log, lines.save_failed, [&] { saved = save_report(*path, report_text()); }))
        return;
    if (!saved.saved) {
        log->append_line(lines.save_failed(saved.error));
        return;
    }
    for (const QString &line : lines.saved(*path, errors))
        log->append_line(line);
    log->scroll_to_end();
}
