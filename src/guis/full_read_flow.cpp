/*
 * Words the lines of a full read and takes its finished result to a file. save_full_read_report
 * asks for a path, builds and writes the report under one guard, then logs the outcome through the
 * FullReadLines it was given, such as those listed_errors_lines makes.
 */
#include "guis/full_read_flow.h"

#include "guis/log_pane.h"
#include "reports/report_file.h"

#include <QDateTime>

FullReadLines listed_errors_lines(const QString &file_prefix)
{
    return {file_prefix,
            [](const QString &error) { return QStringLiteral("❌ Ошибка чтения данных: %1").arg(error); },
            [](const QString &error) { return QStringLiteral("❌ Ошибка сохранения файла: %1").arg(error); },
            [](const QString &path, const QStringList &errors) {
                if (errors.isEmpty())
                    return QStringList{QStringLiteral("✅ Данные сохранены в %1").arg(path)};
                QStringList out{QStringLiteral("⚠️ Данные сохранены в %1 (были ошибки чтения)").arg(path)};
                for (const QString &error : errors)
                    out << QStringLiteral("   • %1").arg(error);
                return out;
            }};
}

void save_full_read_report(LogPane *log, const ReportSaveDialog &ask_path, const FullReadLines &lines,
                           const QStringList &errors, const std::function<QString()> &report_text)
{
    const std::optional<QString> path = ask_path(report_file_name(lines.file_prefix, QDateTime::currentDateTime()));
    if (!path || path->isEmpty())
        return;
    // The text is built inside the guard, so a raise from report_text gets its line here as well;
    // save_report tells a failed write through its result instead, which the next check reads.
    ReportSave saved;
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
