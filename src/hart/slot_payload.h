#pragma once

#include <QByteArray>
#include <optional>
#include <stdexcept>

// Decoders of the device-specific slot replies: command 132 (read a float slot)
// and command 128 (read a byte slot).

// A reply that cannot be decoded; what() is the UTF-8 message.
class PayloadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct FloatSlot
{
    int slot;
    int units;
    double value;
};

struct ByteSlot
{
    int slot;
    int value;
};

// The data of a Response (after the two status bytes): slot, unit code and a
// big-endian single-precision value in bytes 0..5; bytes past them are ignored.
// Throws PayloadError when fewer than 6 bytes arrive or the slot is not the
// expected one.
FloatSlot parse_cmd132_data(const QByteArray &data, std::optional<int> expected_slot = std::nullopt);

// The data of a Response: slot and value in bytes 0 and 1; bytes past them are
// ignored. Throws PayloadError when fewer than 2 bytes arrive or the slot is not
// the expected one.
ByteSlot parse_cmd128_data(const QByteArray &data, std::optional<int> expected_slot = std::nullopt);

// The data of a whole long-frame reply with five preamble bytes: byte count L
// at position 12, data from position 15, L - 2 bytes of it (none when L < 2).
// Throws PayloadError when the reply is shorter than 15 bytes or than the data.
QByteArray extract_payload(const QByteArray &response);

// The whole-reply forms of the two decoders.
FloatSlot parse_cmd132_payload(const QByteArray &response, std::optional<int> expected_slot = std::nullopt);
ByteSlot parse_cmd128_payload(const QByteArray &response, std::optional<int> expected_slot = std::nullopt);
