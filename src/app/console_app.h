#pragma once

#include <QString>

// The program's console front end: without a port lists the serial ports;
// with one, detects the instrument on it and prints what it reads, and with
// `service` the full read too. Returns the exit code.
int run_console_app(const QString &port, bool service);
