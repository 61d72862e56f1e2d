#include "hartip_message.h"

namespace sim::hartip {

std::optional<Header> read_header(const QByteArray &bytes)
{
    if (bytes.size() < header_size)
        return std::nullopt;
    const auto byte = [&](int k) { return quint8(bytes[k]); };
    Header header;
    header.version = byte(0);
    header.type = byte(1);
    header.id = byte(2);
    header.status = byte(3);
    header.sequence = quint16(byte(4) << 8 | byte(5));
    header.byte_count = quint16(byte(6) << 8 | byte(7));
    return header;
}

QByteArray message(MessageType type, quint8 id, quint8 status, quint16 sequence, const QByteArray &body,
                   quint8 version)
{
    const int size = header_size + int(body.size());
    QByteArray bytes;
    bytes.append(char(version));
    bytes.append(char(type));
    bytes.append(char(id));
    bytes.append(char(status));
    bytes.append(char(sequence >> 8));
    bytes.append(char(sequence & 0xFF));
    bytes.append(char(size >> 8));
    bytes.append(char(size & 0xFF));
    return bytes + body;
}

} // namespace sim::hartip
