#include "guis/write_report.h"

#include "guis/log_pane.h"

bool report_write(LogPane *log, const WriteOutcome &outcome, const QString &done_line,
                  const QString &failed_line)
{
    if (!outcome.applied()) {
        log->append_line(QStringLiteral("%1: %2").arg(failed_line, outcome.reason));
        return false;
    }
    log->append_line(done_line);
    if (outcome.kind == WriteOutcome::DoneWithWarning)
        log->append_line(QStringLiteral("⚠️ %1").arg(outcome.reason));
    return true;
}
