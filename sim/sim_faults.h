#pragma once

#include "line_noise.h"

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <set>

namespace sim {

// Ways the instrument can be told to misbehave. They shape the reply after the
// command has been carried out (or, for an error response code, a busy answer
// or a communication error, instead of it).
struct Faults {
    bool silent = false;                  // never answers
    std::set<int> silent_commands;        // does not answer these commands
    std::map<int, quint8> response_code;  // answers this command with this response code
    std::map<int, int> busy;              // command -> how many more of its requests are answered
                                          //   busy (response code 32) without being carried out
    std::set<int> comm_error;             // command -> its next request is answered, once, with a
                                          //   communication error (first status byte C0), not carried out
    int preambles = 5;                    // preamble bytes before each reply
    QByteArray garbage_before;            // bytes sent before the reply frame
    QByteArray garbage_after;             // bytes sent after the reply frame (and after a second frame)
    std::map<int, int> truncate;          // command -> number of bytes cut off the end of its reply frame
    std::set<int> corrupt;                // command -> its first data byte (the device status byte when
                                          //   there is no data) inverted after the checksum was computed
    std::set<int> bad_checksum;           // command -> checksum byte inverted
    bool second_frame = false;            // a second complete reply frame follows: the reply to
                                          //   command 0 (to command 3 when the request was command 0)
    std::map<int, int> late_ms;           // command -> its reply starts this many ms later than usual
    std::map<int, int> duplicate_after_ms;// command -> a second copy of its reply (preambles and
                                          //   frame) follows this many ms after the first ends
    LineNoise noise;                      // flips bits in every byte the instrument sends
};

} // namespace sim
