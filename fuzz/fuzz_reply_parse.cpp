// Any bytes from the port: finding the reply never reads out of bounds, and an
// accepted reply is a frame that answers the request, checksum right, its data
// exactly byte count - 2.
#include "reply_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray request = fuzz::request_for(bytes[0]);
    const QByteArray reply(reinterpret_cast<const char *>(bytes + 1), static_cast<int>(size - 1));

    const hart::ParsedReply parsed = hart::parse_reply(reply, request);
    const auto end = hart::reply_end(reply, request);
    if (parsed.status != hart::ReplyStatus::Ok) {
        if (end || !parsed.data.isEmpty() || parsed.response_code)
            std::abort();
        return 0;
    }
    if (!end)
        std::abort();
    fuzz::check_reply_frame(reply, *end, request, parsed);
    return 0;
}
