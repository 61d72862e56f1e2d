#include "hart/stream_link.h"

#include "hart/hart_frame.h"
#include "hart/reply_reception.h"
#include "utils/console.h"

#include <algorithm>
#include <optional>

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

void StreamLink::pause(qint64 us)
{
    wait_until(clock_us() + us);
}

void StreamLink::settle()
{
    wait_until(read_deadline_us_);
}

void StreamLink::wait_until(qint64 until_us)
{
    for (qint64 left = until_us - clock_us(); left > 0; left = until_us - clock_us()) {
        wait_for_bytes(left);
        held_ += take_received();
    }
}

// Reads until the reception is complete or its time-out has passed. When a
// time-out passes, everything the port holds by then is looked at once more:
// a reply that arrived while the program was not running is taken.
LinkReply StreamLink::read_reply(int max_bytes)
{
    const qint64 deadline = clock_us() + timeouts_.read_us;
    read_deadline_us_ = deadline;
    const qint64 first_byte_deadline = request_end_us_ + timeouts_.first_byte_us;
    hart::ReplyReception reception(request_, request_end_us_, character_us(1), max_bytes, timeouts_.first_byte_us);
    reception.add(held_, clock_us());
    held_.clear();

    std::optional<qint64> looked_at;
    while (true) {
        reception.add(take_received(), clock_us());
        if (reception.complete())
            break;
        const qint64 limit =
            reception.begun() && !reception.holding() ? deadline : std::min(deadline, first_byte_deadline);
        const qint64 left = limit - clock_us();
        if (left > 0) {
            wait_for_bytes(left);
            continue;
        }
        if (looked_at == limit)
            break;
        looked_at = limit;
        reception.add(drain(), clock_us());
        if (reception.complete())
            break;
    }
    drop(reception.dropped_early(), "пока запрос ещё передавался");
    drop(reception.superseded(), "раньше ответа на запрос");
    held_ = reception.left_over();
    return {reception.reply(), reception.parsed()};
}
