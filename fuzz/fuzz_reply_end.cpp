// Where a read ends, with the bytes arriving one by one as the link sees them:
// whatever arrives, a read ends only at a frame that is the reply to the
// request, and once it may end, more bytes never move that point.
#include "reply_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray request = fuzz::request_for(bytes[0]);
    const QByteArray stream(reinterpret_cast<const char *>(bytes + 1), static_cast<int>(size - 1));

    QByteArray arrived;
    std::optional<int> first_end;
    for (const char byte : stream) {
        arrived.append(byte);
        const auto end = hart::reply_end(arrived, request);
        if (first_end && end != first_end)
            std::abort();
        if (end && !first_end) {
            if (*end != arrived.size())   // it could have ended one byte earlier
                std::abort();
            const hart::ParsedReply parsed = hart::parse_reply(arrived, request);
            if (parsed.status != hart::ReplyStatus::Ok)
                std::abort();
            fuzz::check_reply_frame(arrived, *end, request, parsed);
            first_end = end;
        }
    }
    return 0;
}
