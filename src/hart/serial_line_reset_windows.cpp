#include <QtGlobal>

#ifdef Q_OS_WIN

#include "hart/serial_line_reset.h"

// Windows writes a port's whole line setting at once (SetCommState), from
// the port's own settings: nothing left by another program survives it.
QString reset_line_settings(QSerialPort &)
{
    return {};
}

#endif
