#include "guis/text_refusal.h"

#include "guis/log_pane.h"

bool refuse_unwritable_text(LogPane *log, const QString &not_written_line, const QString &text,
                            TextCharset charset)
{
    const auto reason = unwritable_text_reason(text, charset);
    if (reason)
        log->append_line(QStringLiteral("%1: %2").arg(not_written_line, *reason));
    return reason.has_value();
}
