#pragma once

#include "hartip_message.h"
#include "loop.h"
#include "pcap_writer.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QDtls>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace sim {

// The pre-shared key of a gateway that serves HART-IP version 2.
struct HartIpPsk {
    QByteArray identity;
    QByteArray key;
};

// How the HART-IP server plays a gateway, and how it can be told to misbehave.
struct HartIpSettings {
    std::optional<HartIpPsk> psk;          // version 2 only, secured with this key; else version 1
    int max_sessions = 2;                  // sessions open at once, TCP and UDP together
    std::optional<quint8> refuse_status;   // every session initiate refused with this status
    int drop_after = 0;                    // a session ends (TCP: its connection closes) after
                                           //   answering this many PDUs; 0: never
};

// The instruments of a loop behind a HART-IP version 1 gateway, on TCP and
// UDP at the same address and port. A session starts with a session initiate,
// answers keep-alives, ends with a session close, its inactivity close timer
// or, on TCP, its connection closing. Each token-passing PDU's HART frame goes
// to the loop; the addressed instrument's reply frame comes back after the
// instrument's turnaround with the request's sequence number, and goes to the
// record as on a line; when no instrument answers, nothing comes back, as from
// a gateway whose loop stays silent. A malformed header is answered with a NAK
// (wrong version: status 14; unknown message type or id: 2; byte count out of
// range: 5, and on TCP the connection closes, its stream being lost). Messages
// other than a session initiate outside a session get no answer.
// With a pre-shared key the gateway speaks version 2 only, as the HART-IP
// reference server does: over TCP the session initiate comes in the clear,
// its response goes in the clear, and the connection then carries TLS (PSK
// suites only) for every later message; over UDP each peer's DTLS handshake
// comes first and every message goes inside it (a new ClientHello from a peer
// begins its handshake afresh). A wrong key fails the handshake; an initiate
// of version 1 is refused with status 14. The capture holds the messages in
// the clear. Runs in the thread of the Qt event loop.
class HartIpServer : public QObject {
public:
    HartIpServer(Loop &loop, std::chrono::milliseconds turnaround, const HartIpSettings &settings,
                 PcapWriter *capture);
    ~HartIpServer() override;

    // Listens on `host` at `port` (0: a free port, the same for TCP and UDP).
    // Throws std::runtime_error with the reason when it cannot.
    void listen(const QHostAddress &host, quint16 port);
    quint16 port() const { return tcp_.serverPort(); }

    // Called with the reason when the capture file cannot be written.
    std::function<void(const QString &)> on_failure;

private:
    struct Session {
        quint64 id = 0;
        bool tcp = false;
        QPointer<QTcpSocket> socket;   // the connection, while it lasts
        Endpoint local, remote;
        QByteArray buffer;             // TCP bytes not yet a whole message
        bool open = false;             // initiated and not yet ended
        quint8 version = 1;            // of the messages it sends
        QSslSocket *tls = nullptr;     // the connection, when a key secures it (TCP)
        std::unique_ptr<QDtls> dtls;   // the peer's DTLS, when a key secures it (UDP)
        int pdus = 0;                  // PDUs answered
        std::unique_ptr<QTimer> inactivity;
    };

    using Clock = std::chrono::steady_clock;

    Session &add_session(quint64 id);
    Session *session(quint64 id);
    void accept_connections();
    void read_tcp(quint64 id);
    void read_datagrams();
    void take_datagram(const QByteArray &datagram, const Endpoint &remote);
    void handle(Session &session, const QByteArray &message);
    void initiate(Session &session, const hartip::Header &header, const QByteArray &body);
    void pass_to_loop(Session &session, const hartip::Header &header, const QByteArray &frame);
    void send_reply_frame(quint64 id, Clock::time_point at, const hartip::Header &request, const QByteArray &frame,
                          bool ends_session);
    void reply(Session &session, const hartip::Header &request, hartip::MessageType type, quint8 status,
               const QByteArray &body = {});
    void send(Session &session, const QByteArray &message);
    void end(Session &session);
    void forget_later(quint64 id);
    int open_sessions() const;
    void capture(const Session &session, bool received, const QByteArray &bytes);
    void secure_connection(Session &session);
    void take_dtls_datagram(const QByteArray &datagram, const QHostAddress &address, quint16 port);
    QSslConfiguration psk_configuration(bool datagrams) const;
    void answer_psk(QSslPreSharedKeyAuthenticator *question) const;

    Loop &loop_;
    std::chrono::milliseconds turnaround_;
    HartIpSettings settings_;
    PcapWriter *capture_;
    // Makes each connection a QSslSocket when a key secures the sessions.
    class ConnectionServer : public QTcpServer {
    public:
        bool secured = false;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    ConnectionServer tcp_;
    QUdpSocket udp_;
    Endpoint udp_local_;
    quint64 next_id_ = 1;
    std::map<quint64, std::unique_ptr<Session>> sessions_;   // TCP connections and UDP peers
    std::map<Endpoint, quint64> udp_peers_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point loop_free_at_ = started_;   // the loop answers one request at a time
};

} // namespace sim
