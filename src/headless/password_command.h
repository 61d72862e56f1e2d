#pragma once

#include "headless/headless_meter.h"
#include "headless/option_values.h"

#include <QSettings>
#include <QString>
#include <optional>

// `tarvolen --set-service-password`: the password is typed twice, each line
// with its line end already taken off (a carriage return left by a DOS line
// end is dropped); it must be exactly four decimal digits, both times the
// same, and is then stored as the service password. No `repeated` means
// standard input ended before the second line. Prints "✅ Сервисный пароль
// сохранён" when stored; returns the exit status and a refusal's reason.
HeadlessOutcome set_service_password(QString typed, std::optional<QString> repeated, QSettings &settings);

// The command: reads the two lines from standard input, prompting and with
// echo off while a terminal is typed on, and stores the password in the
// program's settings. It takes no values.
HeadlessOutcome run_set_service_password(const OptionValues &values);

// The service level for an operation without a window: the stored password
// checked against one line of standard input, typed with echo off after a
// prompt on a terminal. Read from standard input only when `from_stdin` or
// standard input is a terminal. Empty when the password matches; else why the
// service level is refused, one line for standard error.
QString service_level_refusal(QSettings &settings, bool from_stdin);
