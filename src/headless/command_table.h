#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"

#include <QList>
#include <QString>
#include <functional>

// An option of the command line as --help shows it.
struct CommandOption {
    QString name;         // without the dashes
    QString help;         // its line in --help
    QString value_name;   // the value's name in --help; empty for a switch
    QString alone;        // a command's own option: the refusal when its command is not given
};

// A command without a window: one row of the table. To add one, add a row.
struct HeadlessCommand {
    QList<CommandOption> chosen_by;   // any of these chooses the command; the first names it
    QList<CommandOption> options;     // the options that go with this command; one of the same name in
                                      // another command is the same option, taken by either
    bool on_port = true;              // takes --port; without it --port is refused with `clash`
    QString clash;                    // the refusal when given with another command or its options
    QString summary;                  // its lines in the program's --help, and the first of its own
    QString help;                     // the rest of its own --help, above the exit statuses
    std::function<HeadlessOutcome(const OptionValues &)> run;

    QString name() const { return chosen_by.first().name; }
};

// Every command, in the order the command line is checked against them.
const QList<HeadlessCommand> &headless_commands();

// --port: the window's port box, or the port a command works on.
CommandOption port_option();

// --psk-identity and --psk-file: the key of a secure HART-IP gateway, kept
// for it in the user's settings.
CommandOption psk_identity_option();
CommandOption psk_file_option();
