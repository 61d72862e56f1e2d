// The slot decoders on arbitrary bytes: a reply either decodes or fails with
// PayloadError; nothing else may escape and nothing is read out of bounds.
#include "hart/slot_payload.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

template <typename Decode>
void guarded(Decode decode)
{
    try {
        decode();
    } catch (const PayloadError &) {
    }
}

void decode_all(const QByteArray &input, std::optional<int> expected_slot)
{
    guarded([&] { parse_cmd132_data(input, expected_slot); });
    guarded([&] { parse_cmd128_data(input, expected_slot); });
    guarded([&] { parse_cmd132_payload(input, expected_slot); });
    guarded([&] { parse_cmd128_payload(input, expected_slot); });
    guarded([&] {
        if (extract_payload(input).size() > input.size())
            __builtin_trap();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(bytes + 1), static_cast<qsizetype>(size - 1));
    decode_all(input, std::nullopt);
    decode_all(input, bytes[0]);
    return 0;
}
