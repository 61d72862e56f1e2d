#pragma once

#include "hart/hartip_key.h"
#include "headless/command_table.h"
#include "headless/option_values.h"

#include <QString>
#include <QStringList>

// What the command line asks the program to do.
struct StartUp {
    const HeadlessCommand *command = nullptr;   // a row of headless_commands(); none: the window
    bool help = false;                          // --help: the command's help, or the program's
    bool version = false;                       // --version, alone: the program's and Qt's versions
    QString port;                               // --port: pre-filled in the window's port box
    QString error;                              // not empty: the command line is refused, for the user
    OptionValues values;                        // what the command runs with
    // --psk-identity and --psk-file: the key for the secure gateway --port
    // names, to be kept for it before anything is opened.
    std::optional<HartIpKey> key;

    bool opens_window() const { return command == nullptr && !help && !version && error.isEmpty(); }
};

// Reads the command line once and checks its options against the command
// table: a command with another command's options (other than those it has
// too), or a command's option without a command that has it, is refused. The command checks its values when it runs.
StartUp parse_command_line(const QStringList &arguments);
// The --help text of `command`, or the program's when none; needs the
// application object for the program's name.
QString help_text(const HeadlessCommand *command = nullptr);
