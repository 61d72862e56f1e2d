/*
 * Builds the reply data for the identity, polling address and final assembly commands, and decides
 * whether a tag search names this instrument. The functions keep nothing of their own: they read
 * the caller's State, and the two writers change it. The address and current mode written here are
 * what loop_configuration reports afterwards, and Instrument compares short-frame requests with
 * the same address.
 */
#include "identity_handlers.h"

#include "sim_packed_ascii.h"

namespace sim {

namespace {

constexpr quint8 expanded_code = 254;
constexpr quint8 preambles_required = 5;
constexpr quint8 signalling_code = 0;        // Bell 202 current
constexpr quint8 process_automation_profile = 1;
constexpr int hart5_highest_address = 15;
constexpr int highest_address = 63;
constexpr int tag_bytes = 6;
constexpr int long_tag_bytes = 32;

void append_word(QByteArray &out, int value)
{
    // High byte first: 0x1234 goes out as 12 34.
    append_byte(out, value >> 8);
    append_byte(out, value & 0xFF);
}

} // namespace

QByteArray fixed_size(const QByteArray &bytes, int size)
{
    return bytes.leftJustified(size, '\0', true);
}

Reply identity(const State &s)
{
    QByteArray out;
    append_byte(out, expanded_code);
    out.append(fixed_size(s.device_type, 2));
    append_byte(out, preambles_required);
    append_byte(out, s.universal_rev);
    append_byte(out, s.device_rev);
    append_byte(out, s.software_rev);
    // The revision sits above the low three bits, which hold the signalling code: revision 2 gives
    // 0x10.
    append_byte(out, (s.hardware_rev << 3) | signalling_code);
    append_byte(out, 0);   // flags
    out.append(fixed_size(s.device_id, 3));
    // Later revisions only append, so these first 12 bytes keep their places.
    if (s.universal_rev < 6)
        return Reply{rc::success, out};
    append_byte(out, preambles_required);   // from the instrument
    // HART 6 counts the device variables, HART 7 names the last one's code.
    append_byte(out, s.universal_rev == 6 ? s.variable_count : s.variable_count - 1);
    append_word(out, s.configuration_counter);
    append_byte(out, 0);   // extended field device status
    if (s.universal_rev == 6)
        return Reply{rc::success, out};
    append_word(out, s.manufacturer);
    append_word(out, s.manufacturer);   // private label distributor
    append_byte(out, process_automation_profile);
    return Reply{rc::success, out};
}

bool named_by(const State &s, int command, const QByteArray &data)
{
    if (command == 11)
        return data.size() >= tag_bytes && data.left(tag_bytes) == pack_ascii(s.tag, tag_bytes);
    // Shorter data never matches and bytes past the 32nd are ignored; a shorter stored tag matches
    // only when the request pads it with zeros.
    return data.size() >= long_tag_bytes && data.left(long_tag_bytes) == fixed_size(s.long_tag, long_tag_bytes);
}

Reply write_polling_address(State &s, const QByteArray &data)
{
    const int address = quint8(data[0]);
    const bool hart5 = s.universal_rev < 6;
    // Both refusals come before the state is touched, so a refused request changes nothing.
    if (address > (hart5 ? hart5_highest_address : highest_address))
        return refuse(rc::invalid_selection);
    bool enabled = address == 0;
    // From HART 6, data 05 01 keeps the current on at address 5, while 05 alone turns it off.
    if (!hart5 && data.size() > 1) {
        const int mode = quint8(data[1]);
        if (mode > 1)
            return refuse(rc::invalid_mode);
        enabled = mode == 1;
    }
    s.poll_address = address;
    s.loop_current_enabled = enabled;
    QByteArray out;
    append_byte(out, address);
    if (!hart5)
        append_byte(out, enabled ? 1 : 0);
    return Reply{rc::success, out};
}

Reply loop_configuration(const State &s)
{
    QByteArray out;
    append_byte(out, s.poll_address);
    append_byte(out, s.loop_current_enabled ? 1 : 0);
    return Reply{rc::success, out};
}

Reply write_final_assembly(State &s, const QByteArray &data)
{
    // Bytes past the third are neither stored nor echoed.
    s.final_assembly = data.left(3);
    return Reply{rc::success, data.left(3)};
}

} // namespace sim
