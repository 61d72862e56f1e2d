#include "sim_frame.h"

namespace sim {

namespace {

constexpr quint8 preamble = 0xFF;

int address_length(quint8 delimiter)
{
    return delimiter == long_request_delimiter ? 5 : 1;
}

} // namespace

quint8 checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char b : bytes)
        sum ^= quint8(b);
    return sum;
}

RequestScan scan_request(const QByteArray &bytes)
{
    const int n = bytes.size();
    int pos = 0;
    while (pos < n) {
        if (quint8(bytes[pos]) != preamble) {
            ++pos;
            continue;
        }
        int delimiter_pos = pos;
        while (delimiter_pos < n && quint8(bytes[delimiter_pos]) == preamble)
            ++delimiter_pos;
        if (delimiter_pos == n)
            return {pos, std::nullopt};
        const quint8 delimiter = quint8(bytes[delimiter_pos]);
        if (delimiter_pos - pos < min_request_preambles
            || (delimiter != short_request_delimiter && delimiter != long_request_delimiter)) {
            pos = delimiter_pos + 1;
            continue;
        }
        const int count_pos = delimiter_pos + address_length(delimiter) + 2;
        if (count_pos >= n)
            return {pos, std::nullopt};
        const int end = count_pos + 1 + quint8(bytes[count_pos]) + 1;
        if (end > n)
            return {pos, std::nullopt};
        return {pos, end - pos};
    }
    return {n, std::nullopt};
}

RequestFrame parse_request(const QByteArray &frame)
{
    int pos = 0;
    while (quint8(frame[pos]) == preamble)
        ++pos;
    const int start = pos;
    RequestFrame request;
    request.delimiter = quint8(frame[pos++]);
    const int address_size = address_length(request.delimiter);
    request.address = frame.mid(pos, address_size);
    pos += address_size;
    request.command = quint8(frame[pos++]);
    const int count = quint8(frame[pos++]);
    request.data = frame.mid(pos, count);
    pos += count;
    request.checksum_ok = checksum(frame.mid(start, pos - start)) == quint8(frame[pos]);
    return request;
}

QByteArray reply_frame(const RequestFrame &request, quint8 command, quint8 response_code,
                       quint8 device_status, const QByteArray &data)
{
    QByteArray frame;
    frame.append(char(request.is_long() ? long_reply_delimiter : short_reply_delimiter));
    frame.append(request.address);
    frame.append(char(command));
    frame.append(char(data.size() + 2));
    frame.append(char(response_code));
    frame.append(char(device_status));
    frame.append(data);
    frame.append(char(checksum(frame)));
    return frame;
}

int reply_data_offset(const RequestFrame &request)
{
    return 1 + request.address.size() + 4;
}

} // namespace sim
