#include "utils/console.h"

#include <QMutex>
#include <atomic>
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

std::atomic<ConsoleUse> &current_use()
{
    static std::atomic<ConsoleUse> use{ConsoleUse::Window};
    return use;
}

void print_on(std::FILE *stream, const QString &line)
{
    const QMutexLocker lock(&console_mutex());
    if (const ConsoleSink &sink = current_sink()) {
        sink(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
} // namespace

void use_console_for(ConsoleUse use)
{
    current_use() = use;
}

bool command_prints_frames()
{
    return current_use() == ConsoleUse::VerboseCommand;
}

void console_print(const QString &line)
{
    print_on(current_use() == ConsoleUse::Window ? stdout : stderr, line);
}

void console_print_log(const std::optional<QString> &sent, const QString &received)
{
    // A message line stands alone: no frame went out, and it is no frame received.
    if (!sent) {
        console_print(received);
        return;
    }
    if (current_use() == ConsoleUse::Command)
        return;
    console_print(QStringLiteral("📤 ") + *sent);
    console_print(QStringLiteral("📥 ") + received);
}

void print_result(const QString &line)
{
    print_on(stdout, line);
}

ConsoleSink set_console_sink(ConsoleSink sink)
{
    const QMutexLocker lock(&console_mutex());
    ConsoleSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}
