#include "utils/console.h"

#include <QMutex>
#include <cstdio>

namespace {
// Lines come from the GUI thread and from a monitor's worker: one at a time.
QMutex &console_mutex()
{
    static QMutex mutex;
    return mutex;
}

ConsoleSink &current_sink()
{
    static ConsoleSink sink;
    return sink;
}
} // namespace

void console_print(const QString &line)
{
    const QMutexLocker lock(&console_mutex());
    if (const ConsoleSink &sink = current_sink()) {
        sink(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

ConsoleSink set_console_sink(ConsoleSink sink)
{
    const QMutexLocker lock(&console_mutex());
    ConsoleSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}
