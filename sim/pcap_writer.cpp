#include "pcap_writer.h"

#include <QDateTime>
#include <stdexcept>

namespace sim {

namespace {

constexpr quint32 pcap_magic = 0xA1B2C3D4;   // microsecond timestamps
constexpr quint32 linktype_raw = 101;        // each packet starts with its IPv4 header
constexpr quint32 snapshot_length = 65535;
constexpr quint8 protocol_tcp = 6;
constexpr quint8 protocol_udp = 17;
constexpr int ipv4_header_size = 20;
constexpr int tcp_header_size = 20;
constexpr int udp_header_size = 8;
constexpr quint32 initial_sequence = 1000;
constexpr quint8 tcp_psh_ack = 0x18;

// The file's own fields are in the writer's byte order (the magic number says
// which); the packets' fields are big-endian, as on the wire.
void put_native32(QByteArray &out, quint32 value)
{
    out.append(reinterpret_cast<const char *>(&value), 4);
}

void put_native16(QByteArray &out, quint16 value)
{
    out.append(reinterpret_cast<const char *>(&value), 2);
}

void put_be16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void put_be32(QByteArray &out, quint32 value)
{
    put_be16(out, quint16(value >> 16));
    put_be16(out, quint16(value & 0xFFFF));
}

// The Internet checksum: the ones' complement of the ones' complement sum of
// the 16-bit words (a last odd byte padded with zero).
quint16 internet_checksum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (int k = 0; k + 1 < bytes.size(); k += 2)
        sum += quint32(quint8(bytes[k]) << 8 | quint8(bytes[k + 1]));
    if (bytes.size() % 2)
        sum += quint32(quint8(bytes.back()) << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// A TCP or UDP checksum covers the pseudo-header of the addresses too.
quint16 transport_checksum(quint8 protocol, const Endpoint &from, const Endpoint &to, const QByteArray &transport)
{
    QByteArray pseudo;
    put_be32(pseudo, from.address);
    put_be32(pseudo, to.address);
    pseudo.append(char(0));
    pseudo.append(char(protocol));
    put_be16(pseudo, quint16(transport.size()));
    return internet_checksum(pseudo + transport);
}

void set_be16(QByteArray &bytes, int offset, quint16 value)
{
    bytes[offset] = char(value >> 8);
    bytes[offset + 1] = char(value & 0xFF);
}

} // namespace

PcapWriter::PcapWriter(const QString &path)
    : file_(path)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file_.errorString()).toStdString());
    QByteArray header;
    put_native32(header, pcap_magic);
    put_native16(header, 2);   // format version 2.4
    put_native16(header, 4);
    put_native32(header, 0);   // time zone offset
    put_native32(header, 0);   // timestamp accuracy
    put_native32(header, snapshot_length);
    put_native32(header, linktype_raw);
    write(header);
}

void PcapWriter::tcp(const Endpoint &from, const Endpoint &to, const QByteArray &payload)
{
    const auto sent = next_sequence_.try_emplace({from, to}, initial_sequence).first;
    const auto received = next_sequence_.try_emplace({to, from}, initial_sequence).first;
    QByteArray segment;
    put_be16(segment, from.port);
    put_be16(segment, to.port);
    put_be32(segment, sent->second);
    put_be32(segment, received->second);
    segment.append(char((tcp_header_size / 4) << 4));
    segment.append(char(tcp_psh_ack));
    put_be16(segment, 65535);   // window
    put_be16(segment, 0);       // checksum, below
    put_be16(segment, 0);       // urgent pointer
    segment += payload;
    set_be16(segment, 16, transport_checksum(protocol_tcp, from, to, segment));
    sent->second += quint32(payload.size());
    packet(protocol_tcp, from, to, segment);
}

void PcapWriter::udp(const Endpoint &from, const Endpoint &to, const QByteArray &payload)
{
    QByteArray datagram;
    put_be16(datagram, from.port);
    put_be16(datagram, to.port);
    put_be16(datagram, quint16(udp_header_size + payload.size()));
    put_be16(datagram, 0);   // checksum, below
    datagram += payload;
    const quint16 sum = transport_checksum(protocol_udp, from, to, datagram);
    set_be16(datagram, 6, sum == 0 ? 0xFFFF : sum);   // 0 would mean "no checksum"
    packet(protocol_udp, from, to, datagram);
}

void PcapWriter::packet(quint8 protocol, const Endpoint &from, const Endpoint &to, const QByteArray &transport)
{
    QByteArray ip;
    ip.append(char(0x45));   // version 4, five 32-bit words of header
    ip.append(char(0));
    put_be16(ip, quint16(ipv4_header_size + transport.size()));
    put_be16(ip, next_ip_id_++);
    put_be16(ip, 0x4000);    // do not fragment
    ip.append(char(64));     // time to live
    ip.append(char(protocol));
    put_be16(ip, 0);         // header checksum, below
    put_be32(ip, from.address);
    put_be32(ip, to.address);
    set_be16(ip, 10, internet_checksum(ip));
    ip += transport;

    const qint64 now_us = QDateTime::currentMSecsSinceEpoch() * 1000;
    QByteArray record;
    put_native32(record, quint32(now_us / 1'000'000));
    put_native32(record, quint32(now_us % 1'000'000));
    put_native32(record, quint32(ip.size()));
    put_native32(record, quint32(ip.size()));
    write(record + ip);
}

void PcapWriter::write(const QByteArray &bytes)
{
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(file_.fileName(), file_.errorString()).toStdString());
}

} // namespace sim
