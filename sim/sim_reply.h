#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace sim {

// HART response codes the instruments use.
namespace rc {
constexpr quint8 success = 0;
constexpr quint8 invalid_selection = 2;
constexpr quint8 too_large = 3;
constexpr quint8 too_small = 4;
constexpr quint8 too_few_data_bytes = 5;
constexpr quint8 write_protected = 7;
constexpr quint8 set_to_nearest = 8;          // warning
constexpr quint8 invalid_date = 9;            // command 18
constexpr quint8 lower_range_too_high = 9;    // command 35
constexpr quint8 incorrect_current_mode = 9;  // commands 45, 46: not fixed, or not at the trim point
constexpr quint8 lower_range_too_low = 10;
constexpr quint8 upper_range_too_high = 11;
constexpr quint8 upper_range_too_low = 12;
constexpr quint8 invalid_mode = 12;           // command 6: loop current mode
constexpr quint8 counter_mismatch = 9;        // command 38: another configuration change counter
constexpr quint8 range_out_of_limits = 13;
constexpr quint8 span_too_small = 14;         // warning
constexpr quint8 access_restricted = 16;
constexpr quint8 busy = 32;
// Not a response code: the first status byte of a reply to a request the
// instrument could not read (bit 7: communication error; bit 6: vertical
// parity error, what line noise causes).
constexpr quint8 communication_error = 0xC0;
constexpr quint8 not_implemented = 64;
} // namespace rc

// True for the codes after which the command is carried out and its data
// sent as usual (8, 14, 24 to 27, 30, 31, 96 to 111); every other non-zero
// code is an error that carries no data and changes nothing.
bool is_warning(quint8 code);

// What a command handler answers: response code and the data after the two status bytes.
struct Reply {
    quint8 code = rc::success;
    QByteArray data;
};

inline Reply refuse(quint8 code)
{
    return Reply{code, {}};
}

// One byte of a reply's data, from an int that holds it.
inline void append_byte(QByteArray &out, int value)
{
    out.append(char(quint8(value)));
}

} // namespace sim
