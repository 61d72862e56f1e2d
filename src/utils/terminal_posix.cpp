#include <QtGlobal>

#ifndef Q_OS_WIN

#include "utils/terminal.h"

#include <termios.h>
#include <unistd.h>

bool stdin_is_terminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool set_stdin_echo(bool on)
{
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0)
        return false;
    if (on)
        settings.c_lflag |= ECHO;
    else
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Turning echo off also drops what was typed ahead, so nothing typed
    // before the prompt turns up in the password.
    return tcsetattr(STDIN_FILENO, on ? TCSANOW : TCSAFLUSH, &settings) == 0;
}

void use_utf8_console() {}

#endif
