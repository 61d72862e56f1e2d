#include "pty_server.h"

#include "sim_frame.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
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

constexpr int poll_interval_ms = 100;
// A request that stays incomplete this long after its last byte is dropped,
// as a real instrument drops a message interrupted by a gap.
constexpr auto stale_input = std::chrono::milliseconds(200);

std::runtime_error system_error(const QString &what)
{
    return std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

void print_line(const char *prefix, const QByteArray &text)
{
    std::fprintf(stdout, "%s%s\n", prefix, text.constData());
    std::fflush(stdout);
}

} // namespace

PtyServer::PtyServer(Instrument &instrument, const QString &link_path,
                     std::chrono::milliseconds turnaround)
    : instrument_(instrument), link_path_(QFile::encodeName(link_path)), turnaround_(turnaround)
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

PtyServer::~PtyServer()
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

void PtyServer::serve(const volatile std::sig_atomic_t &stop)
{
    while (!stop) {
        pollfd watched{master_, POLLIN, 0};
        const int ready = poll(&watched, 1, poll_interval_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw system_error(QStringLiteral("poll"));
        }
        const Clock::time_point now = Clock::now();
        if (ready > 0 && (watched.revents & POLLIN)) {
            take_input(now);
            serve_buffered_frames();
        } else if (ready > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(poll_interval_ms));
        } else if (!arrivals_.empty() && now - arrivals_.back() > stale_input) {
            buffer_.clear();
            arrivals_.clear();
        }
    }
}

void PtyServer::take_input(Clock::time_point now)
{
    char chunk[256];
    const ssize_t count = ::read(master_, chunk, sizeof chunk);
    if (count < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return;
        throw system_error(QStringLiteral("read"));
    }
    buffer_.append(chunk, int(count));
    arrivals_.insert(arrivals_.end(), size_t(count), now);
}

void PtyServer::serve_buffered_frames()
{
    while (true) {
        const RequestScan scan = scan_request(buffer_);
        buffer_.remove(0, scan.skip);
        arrivals_.erase(arrivals_.begin(), arrivals_.begin() + scan.skip);
        if (!scan.length)
            return;
        const QByteArray request = buffer_.left(*scan.length);
        const Clock::time_point first_byte = arrivals_.front();
        buffer_.remove(0, *scan.length);
        arrivals_.erase(arrivals_.begin(), arrivals_.begin() + *scan.length);
        exchange(request, first_byte);
    }
}

// The reply starts once the request has crossed the line and the instrument's
// turnaround has passed; each later transmission after its pause. The
// instrument is busy until it has sent everything: a request that arrives
// meanwhile waits, as on a half-duplex line.
void PtyServer::exchange(const QByteArray &request, Clock::time_point first_byte)
{
    print_line("<- ", request.toHex(' '));
    instrument_.set_time(std::chrono::duration_cast<std::chrono::microseconds>(first_byte - started_));
    const QList<Transmission> replies = instrument_.respond(request);
    if (replies.isEmpty()) {
        print_line("-> ", "(no answer)");
        return;
    }
    Clock::time_point start = first_byte + character_time(request.size()) + turnaround_;
    for (const Transmission &t : replies) {
        start += std::chrono::milliseconds(t.pause_ms);
        send_paced(t.bytes, start);
        start += character_time(t.bytes.size());
        print_line("-> ", t.bytes.toHex(' '));
    }
}

// Byte k reaches the tool once its eleven bits have crossed the line, at
// start + (k + 1) character times; each against the absolute deadline, so
// sleeping never adds up drift.
void PtyServer::send_paced(const QByteArray &reply, Clock::time_point start)
{
    for (int k = 0; k < reply.size(); ++k) {
        std::this_thread::sleep_until(start + character_time(k + 1));
        while (::write(master_, reply.constData() + k, 1) < 0) {
            if (errno != EINTR && errno != EAGAIN)
                throw system_error(QStringLiteral("write"));
        }
    }
}

} // namespace sim
