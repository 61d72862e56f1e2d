#pragma once

#include <QString>
#include <QStringList>

// What the command line asks the program to do.
struct StartUp {
    enum class Mode { Window, FullRead, Monitor, Config, SetServicePassword, Help, Error };
    Mode mode = Mode::Window;
    QString port;       // --port: pre-filled in the window's port box
    QString error;      // Mode::Error: what is wrong, for the user
};

// Chooses the mode. The full read, the monitor and the configuration
// operations without a window check their own options (--port, --output;
// --interval, --count, --csv; --yes; each its own --help) when they run.
StartUp parse_command_line(const QStringList &arguments);
// The --help text; needs the application object for the program's name.
QString help_text();
