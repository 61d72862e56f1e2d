#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"

#include <QSettings>
#include <QString>
#include <optional>

// --password-stdin, of every command of the service level: the service
// password is the first line of standard input (for scripts).
inline const QString PASSWORD_STDIN_OPTION = QStringLiteral("password-stdin");
// Its refusal when given without such a command.
QString password_stdin_refusal();

// `tarvolen --set-service-password`: the password is typed twice, each line
// with its line end already taken off (a carriage return left by a DOS line
// end is dropped); it must be exactly four decimal digits, both times the
// same, and is then stored as the service password. No `repeated` means
// standard input ended before the second line. Prints "✅ Сервисный пароль
// сохранён" when stored; returns the exit status and a refusal's reason.
HeadlessOutcome set_service_password(QString typed, std::optional<QString> repeated, QSettings &settings);

// The command: when a password is set, first asks for it (the first line)
// and refuses to go on unless it is right; then reads the new password's two
// lines. Standard input is prompted on, with echo off, while a terminal is
// typed on. Stores the password in the program's settings. It takes no values.
HeadlessOutcome run_set_service_password(const OptionValues &values);

// The service level for an operation without a window: the stored password
// checked against one line of standard input, typed with echo off after a
// prompt on a terminal. Read from standard input only when `from_stdin`
// (--password-stdin) or standard input is a terminal. After three wrong
// passwords in a row each next try waits longer (wait_after_wrong_tries),
// counted from run to run in the settings: a wrong password says how long,
// and a try made sooner is refused unread. Nothing when the password
// matches; else the exit status (EXIT_FAILED for a wrong password or one too
// soon, EXIT_WRONG_USAGE when none can be judged) and why, one line for
// standard error.
std::optional<HeadlessOutcome> service_level_refusal(QSettings &settings, bool from_stdin);
