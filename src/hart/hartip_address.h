#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Where a HART-IP server is, as the port text names it:
// "hartip://HOST[:PORT]" over TCP, "hartip+udp://HOST[:PORT]" over UDP
// (HART-IP version 1, in the clear); "hartips://HOST[:PORT]" over TCP with
// TLS, "hartips+udp://HOST[:PORT]" over UDP with DTLS (version 2, secured by
// a pre-shared key). The port is 5094 when none is given; an IPv6 address
// stands in brackets.
struct HartIpAddress {
    bool udp = false;
    bool secure = false;
    QString host; // a name or an address, without brackets
    quint16 port = 0;

    // As the user reads it: "host:port", an IPv6 address in brackets.
    QString text() const;
};

// Whether the port text names a network server rather than a serial port:
// it holds "://". A serial port's name never does.
bool is_network_port(const QString &port);

// The address a network port text names; throws LinkError with
// "Неверный адрес HART-IP «…»: why" for any other form.
HartIpAddress parse_hartip_address(const QString &port);
