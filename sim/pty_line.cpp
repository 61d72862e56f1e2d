#include <QtGlobal>

#ifndef Q_OS_WIN

#include "pty_line.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

std::runtime_error system_error(const QString &what)
{
    return std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

} // namespace

PtyLine::PtyLine(const QString &link_path) : link_path_(QFile::encodeName(link_path))
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        throw system_error(QStringLiteral("posix_openpt"));
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw system_error(QStringLiteral("grantpt/unlockpt"));
    const char *name = ptsname(master_);
    if (!name)
        throw system_error(QStringLiteral("ptsname"));
    slave_name_ = name;

    // The slave side stays open here too: it keeps its settings while no
    // program has the port open, and the master never sees a hang-up.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        throw system_error(QStringLiteral("open %1").arg(QString::fromLocal8Bit(name)));
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0)
        throw system_error(QStringLiteral("tcgetattr"));
    cfmakeraw(&settings);
    cfsetispeed(&settings, B1200);
    cfsetospeed(&settings, B1200);
    settings.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(slave_, TCSANOW, &settings) != 0)
        throw system_error(QStringLiteral("tcsetattr"));

    struct stat existing{};
    if (lstat(link_path_.constData(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode))
            throw std::runtime_error(
                QStringLiteral("%1 exists and is not a symbolic link").arg(link_path).toStdString());
        if (unlink(link_path_.constData()) != 0)
            throw system_error(QStringLiteral("unlink %1").arg(link_path));
    }
    if (symlink(name, link_path_.constData()) != 0)
        throw system_error(QStringLiteral("symlink %1").arg(link_path));
}

PtyLine::~PtyLine()
{
    char target[4096];
    const ssize_t length = readlink(link_path_.constData(), target, sizeof target);
    if (length >= 0 && QByteArray(target, int(length)) == slave_name_)
        unlink(link_path_.constData());
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

QByteArray PtyLine::read(int timeout_ms)
{
    pollfd watched{master_, POLLIN, 0};
    const int ready = poll(&watched, 1, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR)
            return {};
        throw system_error(QStringLiteral("poll"));
    }
    if (ready == 0)
        return {};
    if (!(watched.revents & POLLIN)) {
        // A hang-up without data: wait as if nothing came, not in a busy loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return {};
    }
    char chunk[256];
    const ssize_t count = ::read(master_, chunk, sizeof chunk);
    if (count < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return {};
        throw system_error(QStringLiteral("read"));
    }
    return QByteArray(chunk, int(count));
}

void PtyLine::write_byte(char byte)
{
    while (::write(master_, &byte, 1) < 0) {
        if (errno != EINTR && errno != EAGAIN)
            throw system_error(QStringLiteral("write"));
    }
}

} // namespace sim

#endif
