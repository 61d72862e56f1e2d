// Any bytes from the port: finding the reply and the end of a frame never
// reads out of bounds, and a found reply is consistent with its frame.
#include "hart/hart_frame.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the request the bytes are read as a reply to.
    const int selector = bytes[0];
    const QByteArray reply(reinterpret_cast<const char *>(bytes + 1), static_cast<int>(size - 1));
    const QByteArray request = (selector & 1)
                                   ? hart::short_frame_command_0(selector >> 4)
                                   : hart::long_frame(QByteArray("\xc1\xa4\x00\x12\x34", 5),
                                                      static_cast<quint8>(selector), {});

    const hart::ParsedReply parsed = hart::parse_reply(reply, request);
    if (parsed.status == hart::ReplyStatus::Ok) {
        if (parsed.data.size() > reply.size() || (!parsed.response_code && !parsed.data.isEmpty()))
            std::abort();
    } else if (!parsed.data.isEmpty() || parsed.response_code) {
        std::abort();
    }
    for (int after = 0; after <= reply.size(); after += 7) {
        if (const auto end = hart::complete_reply_end(reply, after)) {
            if (*end <= after || *end > reply.size())
                std::abort();
        }
    }
    return 0;
}
