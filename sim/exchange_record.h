#pragma once

#include <QByteArray>

namespace sim {

// One line of the simulator's record on standard output, at once: "<- " and
// the request's bytes in hexadecimal, "-> " and a reply's, or "-> (no answer)".
void record_request(const QByteArray &bytes);
void record_reply(const QByteArray &bytes);
void record_no_answer();

} // namespace sim
