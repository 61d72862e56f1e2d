#pragma once

// The console the program was started from. One implementation per system:
// terminal_posix.cpp and terminal_windows.cpp, chosen by Q_OS_WIN.

// Whether standard input is typed on a terminal (a console on Windows), not
// read from a file or a pipe.
bool stdin_is_terminal();

// Turns the echo of what is typed on standard input on or off; false when
// standard input is no terminal or the setting was refused.
bool set_stdin_echo(bool on);

// Makes the console show the program's UTF-8 output as text (a Windows
// console expects its own code page otherwise); nothing to do elsewhere.
void use_utf8_console();
