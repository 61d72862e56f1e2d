#pragma once

#include "sim_reply.h"
#include "sim_state.h"

namespace sim {

// Command 0 (and 11, 21): the identity as the instrument's universal revision
// lays it out: 12 bytes under HART 5, 17 under HART 6 (preambles, device
// variables, configuration change counter, extended status), 22 under HART 7
// (manufacturer, private label distributor, device profile).
Reply identity(const State &state);

// Whether command 11 (the tag, 6 bytes) or 21 (the long tag, 32 bytes) names
// this instrument; one that is not named does not answer at all.
bool named_by(const State &state, int command, const QByteArray &data);

// Command 6: the polling address (0..15 under HART 5, 0..63 after) and, from
// HART 6, the loop current mode; a request without the mode, and every HART 5
// one, turns the loop current off at any address but 0. The caller has checked
// the length (1 byte) and the write protection.
Reply write_polling_address(State &state, const QByteArray &data);

// Command 7: the polling address and the loop current mode.
Reply loop_configuration(const State &state);

// Command 19: the final assembly number (3 bytes) that command 16 reads.
Reply write_final_assembly(State &state, const QByteArray &data);

// The bytes of `bytes`, cut or filled with zeros to `size`.
QByteArray fixed_size(const QByteArray &bytes, int size);

} // namespace sim
