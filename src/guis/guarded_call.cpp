#include "guis/guarded_call.h"

bool guarded_call(const ScreenSink &log, const std::function<QString(const QString &error)> &line_of,
                  const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        log.say(line_of(error_text(e)));
        return false;
    }
}

bool guarded_call(const ScreenSink &log, const QString &error_line, const std::function<void()> &step)
{
    return guarded_call(
        log, [&error_line](const QString &error) { return QStringLiteral("%1: %2").arg(error_line, error); }, step);
}
