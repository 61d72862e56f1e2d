#include "hartip_server.h"

#include "exchange_record.h"
#include "sim_frame.h"

#include <QNetworkDatagram>
#include <QSslCipher>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace sim {

namespace {

// A free port taken for TCP may be taken for UDP by someone else meanwhile:
// a few tries with another free port.
constexpr int free_port_tries = 20;
constexpr quint8 preamble_byte = 0xFF;

Endpoint endpoint(const QHostAddress &address, quint16 port)
{
    return {address.toIPv4Address(), port};
}

// The reply frame as HART-IP carries it: from the delimiter, without preambles.
QByteArray without_preambles(const QByteArray &bytes)
{
    int k = 0;
    while (k < bytes.size() && quint8(bytes[k]) == preamble_byte)
        ++k;
    return bytes.mid(k);
}

bool byte_count_in_range(const hartip::Header &header)
{
    return header.byte_count >= hartip::header_size && header.byte_count <= hartip::max_message_size;
}

quint32 inactivity_ms(const QByteArray &body)
{
    return quint32(quint8(body[1])) << 24 | quint32(quint8(body[2])) << 16 | quint32(quint8(body[3])) << 8
        | quint32(quint8(body[4]));
}

} // namespace

HartIpServer::HartIpServer(Loop &loop, std::chrono::milliseconds turnaround, const HartIpSettings &settings,
                           PcapWriter *capture)
    : loop_(loop), turnaround_(turnaround), settings_(settings), capture_(capture)
{
    tcp_.secured = settings_.psk.has_value();
    connect(&tcp_, &QTcpServer::newConnection, this, [this] { accept_connections(); });
    connect(&udp_, &QUdpSocket::readyRead, this, [this] { read_datagrams(); });
}

HartIpServer::~HartIpServer()
{
    for (auto &[id, session] : sessions_)
        if (session->socket)
            session->socket->abort();
}

void HartIpServer::listen(const QHostAddress &host, quint16 port)
{
    const QString where = QStringLiteral("%1:%2").arg(host.toString()).arg(port);
    for (int attempt = 0; attempt < (port == 0 ? free_port_tries : 1); ++attempt) {
        if (!tcp_.listen(host, port))
            throw std::runtime_error(
                QStringLiteral("cannot listen on %1: %2").arg(where, tcp_.errorString()).toStdString());
        if (udp_.bind(host, tcp_.serverPort())) {
            udp_local_ = endpoint(host, tcp_.serverPort());
            return;
        }
        tcp_.close();
    }
    throw std::runtime_error(QStringLiteral("cannot listen on %1: %2").arg(where, udp_.errorString()).toStdString());
}

HartIpServer::Session &HartIpServer::add_session(quint64 id)
{
    auto fresh = std::make_unique<Session>();
    fresh->id = id;
    fresh->inactivity = std::make_unique<QTimer>();
    fresh->inactivity->setSingleShot(true);
    Session &added = *fresh;
    connect(added.inactivity.get(), &QTimer::timeout, this, [this, id] {
        if (Session *s = session(id))
            end(*s);
    });
    sessions_[id] = std::move(fresh);
    return added;
}

HartIpServer::Session *HartIpServer::session(quint64 id)
{
    const auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second.get();
}

void HartIpServer::ConnectionServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = secured ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}

void HartIpServer::accept_connections()
{
    while (QTcpSocket *socket = tcp_.nextPendingConnection()) {
        const quint64 id = next_id_++;
        Session &s = add_session(id);
        s.tcp = true;
        s.socket = socket;
        s.tls = tcp_.secured ? static_cast<QSslSocket *>(socket) : nullptr;
        if (settings_.psk)
            s.version = 2;
        s.local = endpoint(socket->localAddress(), socket->localPort());
        s.remote = endpoint(socket->peerAddress(), socket->peerPort());
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { read_tcp(id); });
        // Queued: a connection closed while one of its messages is being
        // handled goes once that is done.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { forget_later(id); }, Qt::QueuedConnection);
    }
}

// Whole messages out of the connection's stream; a byte count out of range
// loses the stream, so the connection closes after the NAK.
void HartIpServer::read_tcp(quint64 id)
{
    Session *s = session(id);
    if (!s || !s->socket)
        return;
    const QByteArray bytes = s->socket->readAll();
    capture(*s, true, bytes);
    s->buffer += bytes;
    while (s->socket && s->socket->state() == QAbstractSocket::ConnectedState) {
        const auto header = hartip::read_header(s->buffer);
        if (!header)
            return;
        if (!byte_count_in_range(*header)) {
            reply(*s, *header, hartip::MessageType::Nak, hartip::status::too_few_data_bytes);
            s->buffer.clear();
            end(*s);
            return;
        }
        if (s->buffer.size() < header->byte_count)
            return;
        const QByteArray message = s->buffer.left(header->byte_count);
        s->buffer.remove(0, header->byte_count);
        handle(*s, message);
    }
}

void HartIpServer::read_datagrams()
{
    while (udp_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_.receiveDatagram();
        if (settings_.psk)
            take_dtls_datagram(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
        else
            take_datagram(datagram.data(), endpoint(datagram.senderAddress(), quint16(datagram.senderPort())));
    }
}

QSslConfiguration HartIpServer::psk_configuration(bool datagrams) const
{
    QSslConfiguration config = datagrams ? QSslConfiguration::defaultDtlsConfiguration()
                                         : QSslConfiguration::defaultConfiguration();
    QList<QSslCipher> ciphers;
    for (const char *name : {"PSK-AES128-GCM-SHA256", "PSK-AES128-CCM", "PSK-AES128-CBC-SHA256"})
        if (const QSslCipher cipher(QString::fromLatin1(name)); !cipher.isNull())
            ciphers << cipher;
    config.setCiphers(ciphers);
    // TLS 1.2: its PSK suites need no certificate, as a HART-IP 2 gateway offers them.
    config.setProtocol(datagrams ? QSsl::DtlsV1_2 : QSsl::TlsV1_2);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (datagrams)
        config.setDtlsCookieVerificationEnabled(false);
    return config;
}

// The key for its identity; another identity gets none, and its handshake fails.
void HartIpServer::answer_psk(QSslPreSharedKeyAuthenticator *question) const
{
    if (question->identity() == settings_.psk->identity)
        question->setPreSharedKey(settings_.psk->key);
}

// The clear session initiate has had its clear response: the rest of the
// connection is TLS.
void HartIpServer::secure_connection(Session &s)
{
    if (!s.tls)
        return;
    s.tls->setSslConfiguration(psk_configuration(false));
    connect(s.tls, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator *question) { answer_psk(question); });
    const quint64 id = s.id;
    connect(s.tls, &QSslSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError error) {
        Session *session = this->session(id);
        if (error == QAbstractSocket::SslHandshakeFailedError && session && session->socket)
            session->socket->abort();
    });
    s.tls->startServerEncryption();
}

// A DTLS record of a peer: its handshake, or a message inside it. A
// ClientHello (content type 22, epoch 0, handshake type 1) begins the peer's
// handshake afresh.
void HartIpServer::take_dtls_datagram(const QByteArray &datagram, const QHostAddress &address, quint16 port)
{
    const Endpoint remote = endpoint(address, port);
    const auto known = udp_peers_.find(remote);
    const quint64 id = known != udp_peers_.end() ? known->second : next_id_++;
    Session &s = known != udp_peers_.end() ? *session(id) : add_session(id);
    s.local = udp_local_;
    s.remote = remote;
    s.version = 2;
    udp_peers_[remote] = id;
    const bool client_hello = datagram.size() > 13 && quint8(datagram[0]) == 22 && datagram[3] == 0
                              && datagram[4] == 0 && quint8(datagram[13]) == 1;
    if (client_hello || !s.dtls) {
        s.open = false;
        s.dtls = std::make_unique<QDtls>(QSslSocket::SslServerMode);
        s.dtls->setPeer(address, port);
        s.dtls->setDtlsConfiguration(psk_configuration(true));
        connect(s.dtls.get(), &QDtls::pskRequired, this,
                [this](QSslPreSharedKeyAuthenticator *question) { answer_psk(question); });
    }
    if (s.dtls->handshakeState() != QDtls::HandshakeComplete) {
        if (!s.dtls->doHandshake(&udp_, datagram) || s.dtls->dtlsError() != QDtlsError::NoError) {
            s.dtls.reset();
            forget_later(id);
        }
        return;
    }
    const QByteArray message = s.dtls->decryptDatagram(&udp_, datagram);
    if (s.dtls->dtlsError() == QDtlsError::RemoteClosedConnectionError) {
        s.dtls.reset();
        s.open = false;
        forget_later(id);
        return;
    }
    if (!message.isEmpty())
        take_datagram(message, remote);
}

// A datagram is one message: its byte count must be its size. A peer becomes
// a session with its session initiate and stops being one when it ends.
void HartIpServer::take_datagram(const QByteArray &datagram, const Endpoint &remote)
{
    const auto known = udp_peers_.find(remote);
    const quint64 id = known != udp_peers_.end() ? known->second : next_id_++;
    Session &s = known != udp_peers_.end() ? *session(id) : add_session(id);
    s.local = udp_local_;
    s.remote = remote;
    udp_peers_[remote] = id;
    capture(s, true, datagram);
    const hartip::Header header = hartip::read_header(datagram).value_or(hartip::Header{});
    if (datagram.size() < hartip::header_size || !byte_count_in_range(header)
        || header.byte_count != datagram.size())
        reply(s, header, hartip::MessageType::Nak, hartip::status::too_few_data_bytes);
    else
        handle(s, datagram);
    if (!s.open)
        forget_later(id);
}

void HartIpServer::handle(Session &s, const QByteArray &message)
{
    const hartip::Header header = *hartip::read_header(message);
    const QByteArray body = message.mid(hartip::header_size);
    const bool request = header.type == quint8(hartip::MessageType::Request);
    if (request && header.id == quint8(hartip::MessageId::SessionInitiate)) {
        initiate(s, header, body);
        return;
    }
    if (header.version != s.version) {
        reply(s, header, hartip::MessageType::Nak, hartip::status::version_not_supported);
        return;
    }
    // Nothing but the initiate before the connection is secured.
    if (s.tls && !s.tls->isEncrypted())
        return;
    if (!request || header.id > quint8(hartip::MessageId::TokenPassingPdu)) {
        reply(s, header, hartip::MessageType::Nak, hartip::status::invalid_selection);
        return;
    }
    if (!s.open)
        return;
    if (s.inactivity->interval() > 0)
        s.inactivity->start();
    switch (hartip::MessageId(header.id)) {
    case hartip::MessageId::KeepAlive:
        reply(s, header, hartip::MessageType::Response, hartip::status::success);
        break;
    case hartip::MessageId::SessionClose:
        reply(s, header, hartip::MessageType::Response, hartip::status::success);
        end(s);
        break;
    case hartip::MessageId::TokenPassingPdu:
        pass_to_loop(s, header, body);
        break;
    case hartip::MessageId::SessionInitiate:
        break;
    }
}

// A session opens when nothing stands against it; the reply echoes the master
// type and the inactivity close timer, refused or not.
void HartIpServer::initiate(Session &s, const hartip::Header &header, const QByteArray &body)
{
    quint8 status = hartip::status::success;
    if (header.version != s.version)
        status = hartip::status::version_not_supported;
    else if (body.size() < hartip::session_initiate_body_size)
        status = hartip::status::too_few_data_bytes;
    else if (quint8(body[0]) != hartip::primary_master)
        status = hartip::status::invalid_selection;
    else if (settings_.refuse_status)
        status = *settings_.refuse_status;
    else if (s.open)
        status = hartip::status::session_already_open;
    else if (open_sessions() >= settings_.max_sessions)
        status = hartip::status::all_sessions_in_use;
    reply(s, header, hartip::MessageType::Response, status, body.left(hartip::session_initiate_body_size));
    if (status != hartip::status::success)
        return;
    s.open = true;
    if (s.tls && s.tls->mode() == QSslSocket::UnencryptedMode)
        secure_connection(s);
    const quint32 timer_ms = inactivity_ms(body);
    s.inactivity->setInterval(int(std::min<quint32>(timer_ms, quint32(std::numeric_limits<int>::max()))));
    if (timer_ms > 0)
        s.inactivity->start();
}

// The frame goes to the loop as if it had crossed a line; the reply, without
// its preambles, after the instrument's turnaround (and whatever pauses its
// faults add), once the loop has finished with earlier requests.
void HartIpServer::pass_to_loop(Session &s, const hartip::Header &header, const QByteArray &frame)
{
    ++s.pdus;
    const bool last = settings_.drop_after > 0 && s.pdus >= settings_.drop_after;
    record_request(frame);
    const Clock::time_point now = Clock::now();
    loop_.set_time(std::chrono::duration_cast<std::chrono::microseconds>(now - started_));
    const QList<Transmission> replies
        = loop_.respond(QByteArray(min_request_preambles, char(preamble_byte)) + frame);
    if (replies.isEmpty()) {
        record_no_answer();
        if (last)
            end(s);
        return;
    }
    Clock::time_point at = std::max(now, loop_free_at_) + turnaround_;
    for (int k = 0; k < replies.size(); ++k) {
        at += std::chrono::milliseconds(replies[k].pause_ms);
        send_reply_frame(s.id, at, header, without_preambles(replies[k].bytes), last && k + 1 == replies.size());
    }
    loop_free_at_ = at;
}

void HartIpServer::send_reply_frame(quint64 id, Clock::time_point at, const hartip::Header &request,
                                    const QByteArray &frame, bool ends_session)
{
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now());
    QTimer::singleShot(std::max<qint64>(wait.count(), 0), this, [this, id, request, frame, ends_session] {
        Session *s = session(id);
        if (!s || !s->open)
            return;
        record_reply(frame);   // first: whoever reads the record has it once the reply is there
        reply(*s, request, hartip::MessageType::Response, hartip::status::success, frame);
        if (ends_session)
            end(*s);
    });
}

void HartIpServer::reply(Session &s, const hartip::Header &request, hartip::MessageType type, quint8 status,
                         const QByteArray &body)
{
    send(s, hartip::message(type, request.id, status, request.sequence, body, s.version));
}

void HartIpServer::send(Session &s, const QByteArray &message)
{
    if (s.tcp && s.socket)
        s.socket->write(message);
    else if (!s.tcp && s.dtls)
        s.dtls->writeDatagramEncrypted(&udp_, message);
    else if (!s.tcp)
        udp_.writeDatagram(message, QHostAddress(s.remote.address), s.remote.port);
    capture(s, false, message);
}

// The session ends; a TCP connection closes once what was written has gone.
void HartIpServer::end(Session &s)
{
    s.open = false;
    s.inactivity->stop();
    if (!s.tcp)
        forget_later(s.id);
    else if (s.socket)
        s.socket->disconnectFromHost();
}

void HartIpServer::forget_later(quint64 id)
{
    QTimer::singleShot(0, this, [this, id] {
        const auto found = sessions_.find(id);
        if (found == sessions_.end())
            return;
        Session &s = *found->second;
        if (s.tcp) {
            if (s.socket && s.socket->state() != QAbstractSocket::UnconnectedState)
                return;
            if (s.socket)
                s.socket->deleteLater();
        } else if (s.open) {
            return;   // a UDP peer that opened a session meanwhile
        } else {
            udp_peers_.erase(s.remote);
        }
        sessions_.erase(found);
    });
}

int HartIpServer::open_sessions() const
{
    return int(std::count_if(sessions_.begin(), sessions_.end(), [](const auto &entry) { return entry.second->open; }));
}

void HartIpServer::capture(const Session &s, bool received, const QByteArray &bytes)
{
    if (!capture_ || bytes.isEmpty())
        return;
    const Endpoint &from = received ? s.remote : s.local;
    const Endpoint &to = received ? s.local : s.remote;
    try {
        if (s.tcp)
            capture_->tcp(from, to, bytes);
        else
            capture_->udp(from, to, bytes);
    } catch (const std::runtime_error &e) {
        capture_ = nullptr;
        if (on_failure)
            on_failure(QString::fromUtf8(e.what()));
    }
}

} // namespace sim
