// One read as the link sees it: bytes taken in chunks at times the input
// chooses, around the end of the request. Every byte received is accounted
// for exactly once (dropped, superseded, returned or left over), and a
// returned reply that parses ends exactly at its frame.
#include "hart/reply_reception.h"
#include "reply_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray request = fuzz::request_for(bytes[0]);
    constexpr qint64 CHARACTER_US = 9167;
    const qint64 request_end = qint64(request.size()) * CHARACTER_US;
    hart::ReplyReception reception(request, request_end, CHARACTER_US, hart::MAX_REPLY_BYTES, 500'000);

    // Each chunk: a length byte (low 5 bits), a time byte, then its bytes.
    QByteArray all;
    qint64 now = 0;
    size_t i = 1;
    while (i + 2 <= size && !reception.complete()) {
        const int length = bytes[i] & 0x1F;
        now += qint64(bytes[i + 1]) * 2000;
        i += 2;
        const int take = int(std::min<size_t>(size_t(length), size - i));
        const QByteArray chunk(reinterpret_cast<const char *>(bytes + i), take);
        i += size_t(take);
        all += chunk;
        reception.add(chunk, now);
    }
    if (reception.dropped_early() + reception.superseded() + reception.reply() + reception.left_over() != all)
        std::abort();
    const QByteArray reply = reception.reply();
    const hart::ParsedReply parsed = hart::parse_reply(reply, request);
    if (reception.complete() && parsed.status == hart::ReplyStatus::Ok) {
        const auto end = hart::reply_end(reply, request);
        if (!end || *end != reply.size())
            std::abort();
        fuzz::check_reply_frame(reply, *end, request, parsed);
    }
    return 0;
}
