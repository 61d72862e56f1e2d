#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair(Settings settings)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slave_name_ = QString::fromLocal8Bit(ptsname(master_));
    // Held open so the pty keeps its settings between the link's opens.
    slave_keepalive_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (settings == Settings::Terminal)
        return;
    termios tio{};
    tcgetattr(slave_keepalive_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_keepalive_, TCSANOW, &tio);
}

PtyPair::~PtyPair()
{
    ::close(slave_keepalive_);
    ::close(master_);
}

termios PtyPair::settings() const
{
    termios tio{};
    if (tcgetattr(slave_keepalive_, &tio) != 0)
        throw std::runtime_error("pty settings not readable");
    return tio;
}

void PtyPair::set_settings(const termios &settings)
{
    if (tcsetattr(slave_keepalive_, TCSANOW, &settings) != 0)
        throw std::runtime_error("pty settings not accepted");
}

void PtyPair::write(const QByteArray &bytes)
{
    if (::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        throw std::runtime_error("pty write failed");
}

QByteArray PtyPair::read_available(int timeout_ms)
{
    QByteArray out;
    pollfd pfd{master_, POLLIN, 0};
    while (poll(&pfd, 1, out.isEmpty() ? timeout_ms : 50) > 0) {
        char buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<int>(n));
    }
    return out;
}
