#include "recording_proxy.h"

#include <QNetworkDatagram>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {
constexpr int POLL_MS = 5;
}

RecordingProxy::RecordingProxy(bool udp, quint16 server_port, int dropped) :
    udp_(udp), server_port_(server_port), dropped_(dropped)
{
    QSemaphore ready;
    thread_.reset(QThread::create([this, &ready] {
        if (udp_) {
            QUdpSocket facing_client;
            facing_client.bind(QHostAddress::LocalHost, 0);
            port_ = facing_client.localPort();
            ready.release();
            QUdpSocket facing_server;
            facing_server.bind(QHostAddress::LocalHost, 0);
            QHostAddress client;
            quint16 client_port = 0;
            while (!stop_) {
                facing_client.waitForReadyRead(POLL_MS);
                while (facing_client.hasPendingDatagrams()) {
                    const QNetworkDatagram d = facing_client.receiveDatagram();
                    client = d.senderAddress();
                    client_port = quint16(d.senderPort());
                    keep(true, d.data());
                    if (dropped_ > 0) {
                        --dropped_;
                        continue;
                    }
                    facing_server.writeDatagram(d.data(), QHostAddress::LocalHost, server_port_);
                }
                facing_server.waitForReadyRead(POLL_MS);
                while (facing_server.hasPendingDatagrams()) {
                    const QNetworkDatagram d = facing_server.receiveDatagram();
                    keep(false, d.data());
                    facing_client.writeDatagram(d.data(), client, client_port);
                }
            }
            return;
        }
        QTcpServer listening;
        listening.listen(QHostAddress::LocalHost, 0);
        port_ = listening.serverPort();
        ready.release();
        while (!stop_) {
            if (!listening.waitForNewConnection(POLL_MS))
                continue;
            std::unique_ptr<QTcpSocket> client(listening.nextPendingConnection());
            QTcpSocket server;
            server.connectToHost(QHostAddress::LocalHost, server_port_);
            if (!server.waitForConnected(1000))
                continue;
            while (!stop_ && client->state() == QAbstractSocket::ConnectedState
                   && server.state() == QAbstractSocket::ConnectedState) {
                client->waitForReadyRead(POLL_MS);
                if (const QByteArray bytes = client->readAll(); !bytes.isEmpty()) {
                    keep(true, bytes);
                    server.write(bytes);
                    server.waitForBytesWritten(1000);
                }
                server.waitForReadyRead(POLL_MS);
                if (const QByteArray bytes = server.readAll(); !bytes.isEmpty()) {
                    keep(false, bytes);
                    client->write(bytes);
                    client->waitForBytesWritten(1000);
                }
            }
        }
    }));
    thread_->start();
    ready.acquire();
}

RecordingProxy::~RecordingProxy()
{
    stop_ = true;
    thread_->wait();
}

void RecordingProxy::keep(bool from_client, const QByteArray &bytes)
{
    const QMutexLocker lock(&mutex_);
    payloads_.append({from_client, bytes});
}

QList<RecordingProxy::Payload> RecordingProxy::payloads() const
{
    const QMutexLocker lock(&mutex_);
    return payloads_;
}

QByteArray RecordingProxy::stream(bool from_client) const
{
    QByteArray bytes;
    for (const Payload &p : payloads())
        if (p.from_client == from_client)
            bytes += p.bytes;
    return bytes;
}
