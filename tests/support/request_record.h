#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

// The requests a simulated meter received, read back by the tests on their
// own (never with the program's frame code): as "cmd: data hex" strings and as
// command numbers. The frames come from sim::Instrument::requests() or from
// the "<- " lines of a tarvolen-sim process's record.

// One request frame taken apart.
struct RecordedRequest {
    bool long_frame = false;   // delimiter 0x82 and five address bytes; else 0x02 and one
    QByteArray address;   // the frame's five or one address bytes
    int command = 0;
    QByteArray data;
};

// The frame taken apart: any 0xFF preambles, the delimiter, the address, the
// command, the byte count, that many data bytes and a checksum (the XOR of
// everything from the delimiter on). Nothing when the bytes are not one whole
// request frame: no request delimiter, cut short, trailing bytes, or a wrong checksum.
std::optional<RecordedRequest> read_request(const QByteArray &frame);

// "cmd: data hex" of each long-frame request, in order; short frames (the
// search at a polling address) are left out, and a frame that is no request
// comes as "no request: " and its bytes in hex.
QStringList long_requests(const QList<QByteArray> &frames);

// The command numbers of the long-frame requests, in order; short frames left
// out, -1 for a frame that is no request.
QList<int> long_request_commands(const QList<QByteArray> &frames);

// The command numbers of every request, short frames included; -1 for a frame
// that is no request.
QList<int> request_commands(const QList<QByteArray> &frames);

// The command numbers of the long-frame requests to the device with `device_id`
// (the last three bytes of the address), in order.
QList<int> long_request_commands_to(const QList<QByteArray> &frames, const QByteArray &device_id);

// The request frames of a tarvolen-sim process's record: its "<- " lines.
QList<QByteArray> requests_in_record(const QStringList &record);
