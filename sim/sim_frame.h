#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace sim {

// Start delimiters: master to slave (request) and slave to master (reply),
// with the one-byte polling address (short) or the five-byte long address.
constexpr quint8 short_request_delimiter = 0x02;
constexpr quint8 long_request_delimiter = 0x82;
constexpr quint8 short_reply_delimiter = 0x06;
constexpr quint8 long_reply_delimiter = 0x86;

// A request needs at least this many preamble bytes for the instrument to see it.
constexpr int min_request_preambles = 2;

// Exclusive OR of the bytes.
quint8 checksum(const QByteArray &bytes);

// Where the first request frame in a byte stream lies. `skip` leading bytes
// cannot belong to a frame; `length` is the frame's length from there (its
// preambles through its checksum) once all of it is present.
struct RequestScan {
    int skip = 0;
    std::optional<int> length;
};
RequestScan scan_request(const QByteArray &bytes);

struct RequestFrame {
    quint8 delimiter = 0;
    QByteArray address;   // 1 or 5 bytes, as received
    quint8 command = 0;
    QByteArray data;
    bool checksum_ok = false;

    bool is_long() const { return delimiter == long_request_delimiter; }
};

// The fields of a frame that scan_request found complete (skip and length applied).
RequestFrame parse_request(const QByteArray &frame);

// A reply to the request, delimiter through checksum (no preambles): the
// request's address echoed as received, byte count = 2 status bytes + data.
QByteArray reply_frame(const RequestFrame &request, quint8 command, quint8 response_code,
                       quint8 device_status, const QByteArray &data);

// Offset, within a reply_frame, of the first data byte after the two status bytes.
int reply_data_offset(const RequestFrame &request);

} // namespace sim
