#pragma once

#include <QSettings>
#include <QString>

// `tarvolen --set-service-password`: the line typed (its line end already
// taken off; a carriage return left by a DOS line end is dropped) must be
// exactly four decimal digits, and is stored as the service password.
// Prints the outcome; returns the exit code.
int set_service_password(QString typed, QSettings &settings);

// Reads the line from standard input, with echo off while a terminal is typed on.
int set_service_password_from_stdin(QSettings &settings);
