#pragma once

#include "devices/base_device.h"
#include "utils/console.h"

#include <QList>
#include <QString>
#include <QStringList>

// Collects what a driver reports through its log callback.
struct LogRecorder {
    struct Entry {
        std::optional<QString> sent;
        QString received;
    };
    QList<Entry> entries;

    LogCallback callback()
    {
        return [this](const std::optional<QString> &sent, const QString &received) {
            entries << Entry{sent, received};
        };
    }
    // The message lines (entries without a frame sent).
    QStringList messages() const
    {
        QStringList out;
        for (const Entry &e : entries) {
            if (!e.sent)
                out << e.received;
        }
        return out;
    }
    // The entries that carry a frame.
    QList<Entry> frames() const
    {
        QList<Entry> out;
        for (const Entry &e : entries) {
            if (e.sent)
                out << e;
        }
        return out;
    }
};

// A log callback for tests that do not look at the log.
inline LogCallback discard_log()
{
    return [](const std::optional<QString> &, const QString &) {};
}

// Collects the console lines while it lives.
class ConsoleRecorder {
public:
    ConsoleRecorder() { previous_ = set_console_sink([this](const QString &line) { lines << line; }); }
    ~ConsoleRecorder() { set_console_sink(previous_); }
    QStringList lines;

    // The warning lines among them.
    QStringList warnings() const { return lines.filter(QStringLiteral("[WARNING]")); }

private:
    ConsoleSink previous_;
};
