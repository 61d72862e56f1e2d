#include <QtGlobal>

#ifdef Q_OS_WIN

#include "utils/terminal.h"

#include <windows.h>

namespace {

// The console input mode; false when standard input is no console (a file,
// a pipe, the NUL device).
bool console_input_mode(HANDLE input, DWORD &mode)
{
    return input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode) != 0;
}

} // namespace

bool stdin_is_terminal()
{
    DWORD mode = 0;
    return console_input_mode(GetStdHandle(STD_INPUT_HANDLE), mode);
}

bool set_stdin_echo(bool on)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!console_input_mode(input, mode))
        return false;
    mode = on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~DWORD(ENABLE_ECHO_INPUT));
    return SetConsoleMode(input, mode) != 0;
}

void use_utf8_console()
{
    SetConsoleOutputCP(CP_UTF8);
}

#endif
