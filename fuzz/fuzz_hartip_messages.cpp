// Any bytes from a HART-IP server, as a TCP stream in chunks the input chooses
// and as one datagram: reading never goes out of bounds, every message taken
// is sound (version 1, its byte count its own length) and comes back byte for
// byte when encoded again, and the stream's messages are its leading bytes in
// order.
#include "hart/hartip_header.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check_message(const hartip::Message &m)
{
    if (m.header.version != hartip::VERSION || int(m.header.byte_count) != hartip::HEADER_LENGTH + int(m.body.size()))
        std::abort();
}

QByteArray encoded(const hartip::Message &m)
{
    return hartip::encode(hartip::MessageType(m.header.type), hartip::MessageId(m.header.id), m.header.sequence, m.body,
                          m.header.status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(bytes), static_cast<int>(size));

    QString fault;
    if (const auto m = hartip::datagram_message(all, &fault)) {
        check_message(*m);
        if (encoded(*m) != all || !fault.isEmpty())
            std::abort();
    } else if (fault.isEmpty()) {
        std::abort();
    }

    // Chunks of 1 to 16 bytes, their lengths taken from the bytes themselves.
    hartip::StreamReader reader;
    QByteArray taken;
    int i = 0;
    while (i < all.size()) {
        const int length = 1 + (static_cast<unsigned char>(all[i]) & 0x0F);
        reader.add(all.mid(i, length));
        i += length;
        while (const auto m = reader.next()) {
            check_message(*m);
            taken += encoded(*m);
        }
    }
    if (!all.startsWith(taken))
        std::abort();
    return 0;
}
