#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <map>
#include <utility>

namespace sim {

// One end of an IPv4 conversation.
struct Endpoint {
    quint32 address = 0;   // IPv4, host order
    quint16 port = 0;
    bool operator<(const Endpoint &o) const { return std::pair(address, port) < std::pair(o.address, o.port); }
};

// A capture file in the classic libpcap format (raw IPv4 packets) of the
// messages the simulator received and sent: each payload in a synthesized
// IPv4 packet with a TCP segment (sequence and acknowledgement numbers
// following each connection's bytes) or a UDP datagram, so that a network
// analyser decodes them as it would a capture from the wire. Every packet is
// on disk once the call returns.
class PcapWriter {
public:
    // Creates (or empties) the file and writes its header. Throws
    // std::runtime_error with the reason when it cannot.
    explicit PcapWriter(const QString &path);

    void tcp(const Endpoint &from, const Endpoint &to, const QByteArray &payload);
    void udp(const Endpoint &from, const Endpoint &to, const QByteArray &payload);

private:
    void packet(quint8 protocol, const Endpoint &from, const Endpoint &to, const QByteArray &transport);
    void write(const QByteArray &bytes);

    QFile file_;
    quint16 next_ip_id_ = 1;
    std::map<std::pair<Endpoint, Endpoint>, quint32> next_sequence_;   // per direction of a connection
};

} // namespace sim
