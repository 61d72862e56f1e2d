#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <memory>

// Stands between the program and a HART-IP server on the loopback and keeps
// every payload that crosses it, as a capture of the wire would: each chunk
// of a TCP stream and each datagram, with its direction. The program talks
// to port(); the server is at `server_port` on 127.0.0.1, over TCP or UDP.
// The first `dropped` datagrams from the program are not passed on (a lost
// datagram). Runs on a thread of its own.
class RecordingProxy {
public:
    struct Payload {
        bool from_client = false;
        QByteArray bytes;
    };

    RecordingProxy(bool udp, quint16 server_port, int dropped = 0);
    ~RecordingProxy();

    quint16 port() const { return port_; }
    // What crossed, in order; TCP chunks of one direction run together.
    QList<Payload> payloads() const;
    // One direction's bytes as a stream (TCP).
    QByteArray stream(bool from_client) const;

private:
    void keep(bool from_client, const QByteArray &bytes);

    bool udp_;
    quint16 server_port_;
    int dropped_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    std::atomic<quint16> port_{0};
    mutable QMutex mutex_;
    QList<Payload> payloads_;
};
