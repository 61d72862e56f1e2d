#include "guis/guarded_call.h"

#include "guis/log_pane.h"

QString error_text(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

void guarded_call(LogPane *log, const QString &error_line, const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &e) {
        log->append_line(QStringLiteral("%1: %2").arg(error_line, error_text(e)));
    }
}
