#include <QtGlobal>

#ifndef Q_OS_WIN

#include "hart/serial_line_reset.h"
#include "utils/system_error.h"

#include <QSerialPort>
#include <cerrno>
#include <termios.h>

QString reset_line_settings(QSerialPort &port)
{
    const int fd = int(port.handle());
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return system_error_text(errno);
    tcflag_t parity = PARENB | PARODD;
#ifdef CMSPAR
    parity |= CMSPAR;
#endif
    tio.c_cflag &= ~(parity | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Only cleared bits differ from the line as it is, and every terminal
    // keeps a cleared bit, so the request never changes nothing.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return system_error_text(errno);
    return {};
}

#endif
