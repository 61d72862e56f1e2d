#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How Debian's tshark reads a capture of HART-IP traffic: an outside check
// that the messages on the wire are what the protocol says, independent of
// the code that built them.
struct TsharkMessage {
    int version = -1;
    int type = -1;                  // 0 request, 1 response, 3 error, 15 NAK
    int id = -1;                    // 0 session initiate, 1 close, 2 keep-alive, 3 token-passing PDU
    int sequence = -1;
    std::optional<int> command;     // the HART command of a PDU
};

struct TsharkView {
    QString error;                  // tshark did not run or failed; the rest is empty
    int packets = 0;                // every packet in the file
    int packets_without_hartip = 0; // packets tshark did not decode as HART-IP
    QList<TsharkMessage> messages;  // every HART-IP message, in order (a TCP segment may hold several)
    QStringList problems;           // malformed packets, wrong checksums and other expert warnings or
                                    //   errors, as tshark words them
};

// Reads `pcap` with tshark, TCP and UDP on `port` decoded as HART-IP, the IP,
// TCP and UDP checksums checked.
TsharkView read_with_tshark(const QString &pcap, quint16 port);

// "type 1 id 3 seq 7 command 13", for failure messages.
QString describe(const TsharkMessage &message);
