// The decoders of the universal and common-practice replies on arbitrary
// bytes: a reply either decodes or is refused with ShortReply; nothing else
// may escape and nothing is read out of bounds.
#include "devices/device_status.h"
#include "devices/universal_replies.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

template <typename Decode>
void refused_or_decoded(Decode decode)
{
    try {
        decode();
    } catch (const ShortReply &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray d(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    refused_or_decoded([&] {
        decode_identity(d);
        if (identity_long_address(d).size() != 5)
            __builtin_trap();
    });
    refused_or_decoded([&] {
        if (decode_live_values(d).variables < 1 || decode_live_values(d).variables > 4)
            __builtin_trap();
    });
    refused_or_decoded([&] { decode_polling_address(d); });
    refused_or_decoded([&] { decode_loop_configuration(d); });
    refused_or_decoded([&] {
        if (decode_device_variables(d).variables.size() * 8 + 1 > std::size_t(d.size()))
            __builtin_trap();
    });
    refused_or_decoded([&] { decode_message(d); });
    refused_or_decoded([&] { decode_tag_block(d); });
    refused_or_decoded([&] { decode_range(d); });
    refused_or_decoded([&] { decode_final_assembly_number(d); });
    refused_or_decoded([&] { decode_long_tag(d); });
    decode_reset_configuration_changed(d);
    decode_additional_status(d);
    return 0;
}
