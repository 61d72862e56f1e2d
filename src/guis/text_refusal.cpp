#include "guis/text_refusal.h"

bool refuse_unwritable_text(const ScreenSink &log, const QString &not_written_line, const QString &text,
                            TextCharset charset)
{
    const auto reason = unwritable_text_reason(text, charset);
    if (reason)
        log.say(QStringLiteral("%1: %2").arg(not_written_line, *reason));
    return reason.has_value();
}
