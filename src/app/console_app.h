#pragma once

#include <QStringList>

// The program's console front end: lists the serial ports, or connects to an
// instrument on one, detects it and prints what it reads. Returns the exit code.
int run_console_app(const QStringList &arguments);
