#include "hart/stream_link.h"

#include "hart/hart_frame.h"
#include "utils/console.h"

#include <algorithm>

namespace {
constexpr qint64 BITS_PER_CHARACTER = 11;
constexpr qint64 BAUD = 1200;
} // namespace

qint64 StreamLink::character_us(qint64 characters)
{
    return characters * BITS_PER_CHARACTER * 1'000'000 / BAUD;
}

// Everything received by now, the operating system's buffer included.
QByteArray StreamLink::drain()
{
    QByteArray bytes = take_received();
    while (wait_for_bytes(0))
        bytes += take_received();
    return bytes;
}

void StreamLink::drop(const QByteArray &bytes, const char *why) const
{
    if (bytes.isEmpty())
        return;
    console_print(QStringLiteral("[WARNING] Отброшено %1 байт, пришедших %2: %3")
                      .arg(bytes.size())
                      .arg(QString::fromUtf8(why), hart::hex_text(bytes)));
}

void StreamLink::write_all(const QByteArray &bytes)
{
    QByteArray stale = held_;
    held_.clear();
    stale += drain();
    drop(stale, "до запроса");
    const qint64 start = clock_us();
    send(bytes);
    request_ = bytes;
    request_end_us_ = start + character_us(bytes.size());
}

QByteArray StreamLink::read_reply(int max_bytes)
{
    const qint64 deadline = clock_us() + read_timeout_us_;
    QByteArray early;
    for (qint64 left = request_end_us_ - clock_us(); left > 0; left = request_end_us_ - clock_us()) {
        wait_for_bytes(left);
        early += take_received();
    }
    drop(early, "пока запрос ещё передавался");

    QByteArray buffer = held_;
    held_.clear();
    bool more = true;
    while (true) {
        buffer += take_received();
        const auto end = hart::reply_end(buffer, request_);
        if (end || buffer.size() >= max_bytes) {
            const int cut = std::min(end.value_or(max_bytes), max_bytes);
            held_ = buffer.mid(cut);
            buffer.truncate(cut);
            break;
        }
        const qint64 left = deadline - clock_us();
        if (!more || left <= 0)
            break;
        more = wait_for_bytes(left);
    }
    return buffer;
}
