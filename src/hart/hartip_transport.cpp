/*
 * Carries HART-IP messages over TCP or UDP behind one transport interface, in the clear or secured
 * with a pre-shared key. connect() must come first; send() and receive() then work on the socket
 * it made, until disconnect() drops it. Over TCP, begin_security() is a separate step on the open
 * connection, while over UDP connect() itself completes the DTLS handshake. TCP bytes pass through
 * a stream reader that cuts them into messages, whereas each datagram is decoded alone. A broken
 * TCP stream or a closed DTLS channel is thrown as ConnectionLost, and silence is returned as no
 * message.
 */
#include "hart/hartip_transport.h"

#include "hart/hart_frame.h"
#include "hart/hartip_security.h"
#include "utils/console.h"

#include <QDtls>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

// Rounds up, so a remainder under a millisecond still waits instead of spinning with a zero wait:
// 1500 µs gives (1500 + 999) / 1000 = 2 ms. A negative time gives 0, which matters because Qt
// takes -1 as waiting without end.
int wait_ms(qint64 timeout_us)
{
    return int(std::max<qint64>(0, (timeout_us + 999) / 1000));
}

// Starts with a small letter because it is also used in the middle of a sentence; connect()
// capitalises the finished line.
QString gateway_text(const HartIpAddress &address)
{
    return QStringLiteral("шлюз HART-IP %1").arg(address.text());
}

// The server's addresses; throws LinkError when its name is not found.
QList<QHostAddress> look_up_gateway(const HartIpAddress &address)
{
    // A host that is not a numeric address gives a null QHostAddress and goes on to the name
    // lookup. The result is never empty, which both connect() methods rely on.
    const QHostAddress literal(address.host);
    if (!literal.isNull())
        return {literal};
    const QHostInfo info = QHostInfo::fromName(address.host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        throw LinkError(QStringLiteral("Узел «%1» не найден: имя не известно службе имён (DNS) или сеть недоступна")
                            .arg(address.host)
                            .toStdString());
    return info.addresses();
}

// Reads the error from the socket, so it must be called before that socket is aborted or replaced.
QString tcp_connect_failure(const HartIpAddress &address, const QTcpSocket &socket, qint64 timeout_us)
{
    const QString server = gateway_text(address);
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("%1 отказал в соединении: на этом порту нет сервера HART-IP").arg(server);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("%1 не ответил за %2 мс").arg(server).arg(timeout_us / 1000);
    case QAbstractSocket::NetworkError:
        return QStringLiteral("%1 недоступен: нет пути по сети").arg(server);
    default:
        return QStringLiteral("не удалось соединиться: %1: %2").arg(server, socket.errorString());
    }
}

class TcpTransport : public HartIpTransport {
public:
    TcpTransport(HartIpAddress address, std::optional<HartIpKey> key) :
        address_(std::move(address)), key_(std::move(key)), reader_(key_ ? hartip::SECURE_VERSION : hartip::VERSION)
    {
    }

    // Tries the addresses in turn and keeps the first that connects. Each gets the whole
    // `timeout_us`, so two silent addresses at 5 s take about 10 s. When none connects, the
    // failure of the last one is reported.
    void connect(qint64 timeout_us) override
    {
        const QList<QHostAddress> addresses = look_up_gateway(address_);
        QString failure;
        for (const QHostAddress &ip : addresses) {
            // A QSslSocket opened with connectToHost() behaves as a plain TCP socket until
            // encryption is started, which lets the session initiate go in the clear first.
            socket_ = key_ ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
            socket_->connectToHost(ip, address_.port);
            if (socket_->waitForConnected(wait_ms(timeout_us))) {
                // Turns off the joining of small writes, so a short request leaves at once.
                socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // A new reader forgets any half message and fault left by the previous connection,
                // which would otherwise corrupt the new stream.
                reader_ = hartip::StreamReader{key_ ? hartip::SECURE_VERSION : hartip::VERSION};
                return;
            }
            failure = tcp_connect_failure(address_, *socket_, timeout_us);
            socket_->abort();
        }
        socket_.reset();
        throw LinkError(capitalised(failure).toStdString());
    }

    void send(const QByteArray &message) override
    {
        check_connected();
        if (socket_->write(message) != message.size())
            lost();
        // write() only fills Qt's buffer, so the loop runs until it has been handed to the system.
        // The time-out applies to each wait, not to the whole message, and running into it counts
        // as a lost connection.
        while (socket_->bytesToWrite() > 0) {
            if (!socket_->waitForBytesWritten(WRITE_TIMEOUT_MS))
                lost();
        }
    }

    // Each pass takes the bytes at hand, tries to cut out a message, and only then looks at the
    // connection and the clock. A message that arrived just before a close is therefore still
    // returned, and a zero time-out still gets one look. Bytes of an unfinished message stay in
    // `reader_` for the next call.
    std::optional<hartip::Message> receive(qint64 timeout_us) override
    {
        check_connected();
        QElapsedTimer waited;
        waited.start();
        bool failed = false;
        while (true) {
            reader_.add(socket_->readAll());
            try {
                if (auto message = next_stream_message(reader_, address_))
                    return message;
            } catch (const ConnectionLost &) {
                disconnect();
                throw;
            }
            // `failed` was set by the wait of the previous pass, so the last bytes have been read
            // and tried by now.
            if (failed || socket_->state() != QAbstractSocket::ConnectedState)
                lost();
            // Counted from the start of the call, so bytes that trickle in do not extend the wait:
            // with 3000 ms allowed and 1200 ms gone, the next wait is at most 1800 ms.
            const qint64 left = timeout_us - waited.nsecsElapsed() / 1000;
            if (left <= 0)
                return std::nullopt;
            // A wait that ends without bytes and without its time-out found
            // the connection closed; what came before the close is taken first.
            failed =
                !socket_->waitForReadyRead(wait_ms(left)) && socket_->error() != QAbstractSocket::SocketTimeoutError;
        }
    }

    void disconnect() override
    {
        if (socket_)
            socket_->abort();
        socket_.reset();
    }

    int buffered() const override { return reader_.buffered(); }

    // The clear session initiate has had its response: from here on every
    // message goes inside TLS on the same connection.
    void begin_security(qint64 timeout_us) override
    {
        if (!key_)
            return;
        check_connected();
        // The cast holds because connect() makes a QSslSocket whenever `key_` is set.
        auto *tls = static_cast<QSslSocket *>(socket_.get());
        tls->setSslConfiguration(hartip_psk_configuration(false));
        bool key_asked = false;
        // Connected before encryption starts, since the question comes during the wait below. The
        // lambda refers to the local `key_asked`, so it is disconnected before this method
        // returns.
        const QMetaObject::Connection asked = QObject::connect(
            tls, &QSslSocket::preSharedKeyAuthenticationRequired, [&](QSslPreSharedKeyAuthenticator *question) {
                key_asked = true;
                answer_with_key(*question, *key_);
            });
        tls->startClientEncryption();
        const bool secured = tls->waitForEncrypted(wait_ms(timeout_us));
        QObject::disconnect(asked);
        if (secured)
            return;
        // Both values are read before disconnect() destroys the socket that `tls` points to.
        const bool timed_out = tls->error() == QAbstractSocket::SocketTimeoutError;
        const QString reported = tls->errorString();
        disconnect();
        throw LinkError(handshake_failure(address_, *key_, key_asked, timed_out, timeout_us, reported).toStdString());
    }

private:
    static constexpr int WRITE_TIMEOUT_MS = 5000;

    static QString capitalised(QString text)
    {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }

    // Tests only that a socket object exists. A connection closed by the other side shows itself
    // in the write or the wait that follows.
    void check_connected()
    {
        if (!socket_)
            lost();
    }

    // Drops the socket before throwing, so further sends and receives also throw ConnectionLost
    // until connect() is called again.
    [[noreturn]] void lost()
    {
        disconnect();
        throw ConnectionLost(
            QStringLiteral("Соединение с шлюзом HART-IP %1 разорвано").arg(address_.text()).toStdString());
    }

    HartIpAddress address_;
    std::optional<HartIpKey> key_;
    // Null while there is no connection.
    std::unique_ptr<QTcpSocket> socket_;
    hartip::StreamReader reader_;
};

class UdpTransport : public HartIpTransport {
public:
    UdpTransport(HartIpAddress address, std::optional<HartIpKey> key, int retries) :
        address_(std::move(address)), key_(std::move(key)), retries_(retries)
    {
    }

    // Uses the first address only: binding a UDP socket says nothing about whether the server can
    // be reached, so there is no failure here to move on from.
    void connect(qint64 timeout_us) override
    {
        server_ = look_up_gateway(address_).first();
        // Goes back to the configured port, since receive() may have moved to another one in an
        // earlier session.
        server_port_ = address_.port;
        socket_ = std::make_unique<QUdpSocket>();
        // The local socket must be of the server's address family. Port 0 lets the system pick a
        // free one.
        const QHostAddress any =
            server_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4;
        if (!socket_->bind(any, 0))
            throw LinkError(QStringLiteral("Не удалось открыть сокет UDP для шлюза HART-IP %1: %2")
                                .arg(address_.text(), socket_->errorString())
                                .toStdString());
        if (key_)
            shake_hands(timeout_us);
    }

    // A message must leave as one whole datagram; any other count is a failure, thrown as
    // LinkError. Once `dtls_` exists nothing is sent in the clear.
    void send(const QByteArray &message) override
    {
        if (dtls_) {
            if (dtls_->writeDatagramEncrypted(socket_.get(), message) != message.size())
                throw LinkError(QStringLiteral("Не удалось отправить датаграмму DTLS шлюзу HART-IP %1: %2")
                                    .arg(address_.text(), dtls_->dtlsErrorString())
                                    .toStdString());
            return;
        }
        if (!socket_ || socket_->writeDatagram(message, server_, server_port_) != message.size())
            throw LinkError(
                QStringLiteral("Не удалось отправить датаграмму шлюзу HART-IP %1%2")
                    .arg(address_.text(), socket_ ? QStringLiteral(": ") + socket_->errorString() : QString())
                    .toStdString());
    }

    std::optional<hartip::Message> receive(qint64 timeout_us) override
    {
        // Without a socket this looks like silence, unlike the TCP transport, which throws.
        if (!socket_)
            return std::nullopt;
        QElapsedTimer waited;
        waited.start();
        while (true) {
            // Empties the queue before looking at the clock, so a datagram already received is not
            // lost to a time-out. Rejected ones are skipped without restarting the wait.
            while (socket_->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket_->receiveDatagram();
                // Only the server speaks in this session; it may answer
                // from a port of its own for the session, used from then on
                // (a secured session stays with the port it was secured on).
                if (!datagram.isValid() || !same_host(datagram.senderAddress())
                    || (dtls_ && datagram.senderPort() != server_port_))
                    continue;
                QByteArray data = datagram.data();
                if (dtls_) {
                    data = dtls_->decryptDatagram(socket_.get(), data);
                    // Tested before the check for empty data, which would otherwise pass over the
                    // close as a datagram with nothing in it.
                    if (dtls_->dtlsError() == QDtlsError::RemoteClosedConnectionError)
                        throw ConnectionLost(QStringLiteral("Шлюз HART-IP %1 закрыл защищённый канал (DTLS)")
                                                 .arg(address_.text())
                                                 .toStdString());
                    if (data.isEmpty())
                        continue;
                }
                QString fault;
                auto message = hartip::datagram_message(data, &fault, dtls_ ? hartip::SECURE_VERSION : hartip::VERSION);
                if (!message) {
                    console_print(QStringLiteral("[WARNING] Отброшена датаграмма от шлюза HART-IP %1: %2: %3")
                                      .arg(address_.text(), fault, hart::hex_text(data.left(64))));
                    continue;
                }
                // Moved only after the datagram proved to be a valid message, so a malformed one
                // cannot redirect later sends.
                server_port_ = quint16(datagram.senderPort());
                return message;
            }
            const qint64 left = timeout_us - waited.nsecsElapsed() / 1000;
            if (left <= 0)
                return std::nullopt;
            // The result is not needed: the loop looks at the queue and the clock again either
            // way.
            socket_->waitForReadyRead(wait_ms(left));
        }
    }

    void disconnect() override
    {
        // The closing alert goes out through the socket, so this comes before either object is
        // destroyed. An unfinished handshake has no channel to close.
        if (dtls_ && socket_ && dtls_->isConnectionEncrypted())
            dtls_->shutdown(socket_.get());
        dtls_.reset();
        socket_.reset();
    }

    // A datagram is taken whole or not at all.
    int buffered() const override { return 0; }

private:
    // The longest a DTLS handshake may go without a datagram from the server
    // before it is taken as stalled and begun again with a fresh one.
    static constexpr qint64 HANDSHAKE_STALL_US = 1'000'000;

    // The tolerant comparison treats an IPv4 address and its IPv6-mapped form as the same host.
    bool same_host(const QHostAddress &sender) const
    {
        return sender.isEqual(server_, QHostAddress::TolerantConversion);
    }

    // The DTLS handshake, before any HART-IP message. One that stalls is begun
    // again with a fresh handshake, up to the retry limit; the whole takes at
    // most `timeout_us`.
    void shake_hands(qint64 timeout_us)
    {
        QElapsedTimer waited;
        waited.start();
        const QSslConfiguration config = hartip_psk_configuration(true);
        bool key_asked = false;
        // The first attempt is not a repeat, so `retries_` = 2 allows three handshakes, as long as
        // the total time lasts.
        for (int attempt = 0; attempt <= retries_; ++attempt) {
            if (attempt > 0)
                console_print(QStringLiteral("[WARNING] Шлюз HART-IP %1 не продолжил защищённое соединение (DTLS); "
                                             "оно начинается заново, повтор %2 из %3")
                                  .arg(address_.text())
                                  .arg(attempt)
                                  .arg(retries_));
            // A new object carries over nothing from the stalled attempt. Its peer and
            // configuration must be set before the handshake starts.
            dtls_ = std::make_unique<QDtls>(QSslSocket::SslClientMode);
            dtls_->setPeer(server_, server_port_);
            dtls_->setDtlsConfiguration(config);
            QObject::connect(dtls_.get(), &QDtls::pskRequired, [&, key = *key_](QSslPreSharedKeyAuthenticator *q) {
                key_asked = true;
                answer_with_key(*q, key);
            });
            // Called without a datagram, this sends the client's opening message. A failure here
            // ends the attempts and is reported below.
            if (!dtls_->doHandshake(socket_.get()))
                break;
            QElapsedTimer quiet;
            quiet.start();
            while (dtls_->handshakeState() == QDtls::HandshakeInProgress) {
                // The shorter of the total time left and the stall time left. With 5 s allowed,
                // 4.6 s gone and 0.2 s of quiet, it is min(0.4 s, 0.8 s) = 0.4 s.
                const qint64 left = std::min(timeout_us - waited.nsecsElapsed() / 1000,
                                             HANDSHAKE_STALL_US - quiet.nsecsElapsed() / 1000);
                if (left <= 0)
                    break;
                socket_->waitForReadyRead(wait_ms(left));
                while (socket_->hasPendingDatagrams()) {
                    const QNetworkDatagram datagram = socket_->receiveDatagram();
                    if (!same_host(datagram.senderAddress()) || datagram.senderPort() != server_port_)
                        continue;
                    // A gateway without DTLS takes the handshake for a
                    // message of version 1 and answers it in the clear.
                    if (const auto clear = hartip::datagram_message(datagram.data(), nullptr))
                        throw LinkError(version_1_only(address_).toStdString());
                    // Only a datagram from the server's own address and port gets this far, so
                    // other traffic cannot hide a stall.
                    quiet.restart();
                    dtls_->doHandshake(socket_.get(), datagram.data());
                }
            }
            if (dtls_->handshakeState() == QDtls::HandshakeComplete)
                return;
            // A DTLS error or the end of the total time stops the attempts. A mere stall leaves
            // neither, and the loop starts the next one.
            if (dtls_->dtlsError() != QDtlsError::NoError || waited.nsecsElapsed() / 1000 >= timeout_us)
                break;
        }
        // A gateway drops a handshake whose key it refuses without a word:
        // one that went quiet after asking for the key refused it.
        const bool timed_out = dtls_->dtlsError() == QDtlsError::NoError && !key_asked;
        // Copied before `dtls_` is destroyed. The reset also keeps send() and receive() from using
        // a channel that was never secured.
        const QString reported = dtls_->dtlsErrorString();
        dtls_.reset();
        throw LinkError(handshake_failure(address_, *key_, key_asked, timed_out, timeout_us, reported).toStdString());
    }

    HartIpAddress address_;
    std::optional<HartIpKey> key_;
    int retries_ = 0;
    QHostAddress server_;
    // The configured port at first; in a session without DTLS it follows the port of the last
    // valid message.
    quint16 server_port_ = 0;
    std::unique_ptr<QUdpSocket> socket_;
    // Its presence selects the secured path in send() and receive() and the protocol version
    // expected of each datagram.
    std::unique_ptr<QDtls> dtls_;
};

} // namespace

// Gives nothing while the reader has no whole message. It throws without closing anything, as it
// has no socket: TcpTransport::receive() catches the exception, disconnects and passes it on.
std::optional<hartip::Message> next_stream_message(hartip::StreamReader &reader, const HartIpAddress &address)
{
    auto message = reader.next();
    // Nothing after a bad header can be told apart: the connection goes,
    // and a new one starts a sound stream.
    if (!reader.fault().isEmpty())
        throw ConnectionLost(QStringLiteral("Ответ не понят: %1 прислал неверное сообщение (%2)")
                                 .arg(gateway_text(address), reader.fault())
                                 .toStdString());
    return message;
}

// Only makes the object; nothing touches the network until connect(). `retries` matters only for
// the DTLS handshake, so TCP does not take it.
std::unique_ptr<HartIpTransport> make_hartip_transport(const HartIpAddress &address,
                                                       const std::optional<HartIpKey> &key, int retries)
{
    if (address.udp)
        return std::make_unique<UdpTransport>(address, key, retries);
    return std::make_unique<TcpTransport>(address, key);
}
