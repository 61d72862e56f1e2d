#pragma once

#include <QString>

class QSerialPort;

// Clears, on an open port, what another program may have left set on the
// line and what the port's own settings would not undo: parity of any kind,
// two stop bits, a character size other than eight bits, flow control. On a
// POSIX terminal a pseudo-terminal holds no parity enable bit but keeps the
// odd-parity bit, so a leftover odd-parity bit makes a later request for odd
// parity change nothing, and the system refuses such a request as invalid.
// Empty on success, otherwise the system's reason in Russian. One
// implementation per system: serial_line_reset_posix.cpp and
// serial_line_reset_windows.cpp, chosen by Q_OS_WIN.
QString reset_line_settings(QSerialPort &port);
