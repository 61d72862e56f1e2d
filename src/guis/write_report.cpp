#include "guis/write_report.h"


bool report_write(const ScreenSink &log, const WriteOutcome &outcome, const QString &done_line,
                  const QString &failed_line)
{
    if (!outcome.applied()) {
        log.say(QStringLiteral("%1: %2").arg(failed_line, outcome.reason));
        return false;
    }
    log.say(done_line);
    if (outcome.kind == WriteOutcome::DoneWithWarning)
        log.say(QStringLiteral("⚠️ %1").arg(outcome.reason));
    return true;
}
