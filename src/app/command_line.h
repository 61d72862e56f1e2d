#pragma once

#include <QString>
#include <QStringList>

// What the command line asks the program to do.
struct StartUp {
    enum class Mode { Window, Console, SetServicePassword, Help, Error };
    Mode mode = Mode::Window;
    QString port;       // --port: pre-filled in the window, or the console's port
    bool service = false;
    QString error;      // Mode::Error: what is wrong, for the user
};

StartUp parse_command_line(const QStringList &arguments);
// The --help text; needs the application object for the program's name.
QString help_text();
