#pragma once

// What the fuzz targets of the link hold every accepted reply to.
#include "hart/hart_frame.h"

#include <cstdlib>

namespace fuzz {

// The frame that ends at `end` in `bytes`: its checksum is right, it answers
// `request` (long or short address form, same address, command), its byte
// count covers the two status bytes and `data` is exactly the rest of it.
inline void check_reply_frame(const QByteArray &bytes, int end, const QByteArray &request,
                              const hart::ParsedReply &parsed)
{
    const auto at = [&bytes](int i) { return static_cast<quint8>(bytes.at(i)); };
    const bool long_request = (static_cast<quint8>(request.at(5)) & 0x80) != 0;
    const int address_length = long_request ? 5 : 1;
    const int body = parsed.device_status ? parsed.data.size() + 2 : (parsed.response_code ? 1 : 0);
    if (!parsed.device_status && !parsed.data.isEmpty())
        std::abort();
    const int count_pos = end - 1 - body - 1;
    const int delimiter = count_pos - 2 - address_length;
    if (delimiter < 0 || end > bytes.size() || at(count_pos) != body)
        std::abort();
    if ((at(delimiter) & 0x87) != (long_request ? 0x86 : 0x06))
        std::abort();
    for (int i = 0; i < address_length; ++i) {
        const quint8 mask = i == 0 ? 0xBF : 0xFF;
        if ((at(delimiter + 1 + i) & mask) != (static_cast<quint8>(request.at(6 + i)) & mask))
            std::abort();
    }
    if (at(count_pos - 1) != static_cast<quint8>(request.at(6 + address_length)))
        std::abort();
    if (hart::checksum(bytes.mid(delimiter, end - 1 - delimiter)) != at(end - 1))
        std::abort();
    if (parsed.device_status && bytes.mid(count_pos + 3, parsed.data.size()) != parsed.data)
        std::abort();
}

// The request a fuzz input's first byte picks: a command-0 short frame or a
// long frame for the command.
inline QByteArray request_for(quint8 selector)
{
    return (selector & 1) ? hart::short_frame_command_0(selector >> 4)
                          : hart::long_frame(QByteArray("\xc1\xa4\x00\x12\x34", 5), selector, {});
}

} // namespace fuzz
