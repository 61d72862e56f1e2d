// tarvolen-sim as a HART-IP gateway in front of a multidrop loop, driven by a
// hand-made client over TCP and UDP: sessions, refusals, NAKs, dropped
// connections, the loop's addressing, and its capture file as tshark reads it.

#include "request_record.h"
#include "sim_process.h"
#include "tshark_check.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <memory>
#include <optional>

namespace {

constexpr int WAIT_MS = 5000;

enum MessageType { REQUEST = 0, RESPONSE = 1, NAK = 15 };
enum MessageId { INITIATE = 0, CLOSE = 1, KEEP_ALIVE = 2, PDU = 3 };

const QByteArray PRIMARY_MASTER_60S = QByteArray::fromHex("010000ea60");   // master type 1, 60 000 ms
const QByteArray ELECTROMAG_TYPE = QByteArray::fromHex("c1a4");
const QByteArray VORTEX_TYPE = QByteArray::fromHex("c2d9");
const QByteArray GENERIC_TYPE = QByteArray::fromHex("2603");

struct Message {
    int version = 0;
    int type = -1;
    int id = -1;
    int status = -1;
    int sequence = -1;
    QByteArray body;
};

// A message's header in words, or "no message": one comparison shows all
// that differs.
QString head(const std::optional<Message> &m)
{
    if (!m)
        return QStringLiteral("no message");
    return QStringLiteral("version %1 type %2 id %3 status %4 seq %5")
        .arg(m->version).arg(m->type).arg(m->id).arg(m->status).arg(m->sequence);
}

QString head(int type, int id, int status, int sequence)
{
    return head(Message{1, type, id, status, sequence, {}});
}

QByteArray header(int version, int type, int id, int status, int sequence, int byte_count)
{
    QByteArray bytes;
    for (const int b : {version, type, id, status, sequence >> 8, sequence & 0xFF, byte_count >> 8, byte_count & 0xFF})
        bytes.append(char(b));
    return bytes;
}

QByteArray message(int type, int id, int sequence, const QByteArray &body = {}, int version = 1)
{
    return header(version, type, id, 0, sequence, 8 + int(body.size())) + body;
}

QByteArray with_checksum(QByteArray frame)
{
    quint8 sum = 0;
    for (const char b : frame)
        sum ^= quint8(b);
    frame.append(char(sum));
    return frame;
}

// A request frame from a primary master, delimiter to checksum.
QByteArray short_frame(int address, int command)
{
    return with_checksum(QByteArray::fromHex("02") + char(0x80 | address) + char(command) + char(0));
}

QByteArray long_frame(const QByteArray &address, int command)
{
    return with_checksum(QByteArray::fromHex("82") + address + char(command) + char(0));
}

// The long address a reply to command 0 in a short frame gives: the device
// type and id, with the primary master's bit.
QByteArray long_address_in(const QByteArray &reply)
{
    const QByteArray data = reply.mid(6);
    if (data.size() < 12)
        return {};
    return QByteArray(1, char(0x80 | (quint8(data[1]) & 0x3F))) + data.mid(2, 1) + data.mid(9, 3);
}

// The device type a reply to command 0 in a short frame names.
QByteArray device_type_in(const QByteArray &reply)
{
    return reply.mid(7, 2);
}

// One client of the gateway, on TCP or UDP.
class Client {
public:
    Client(bool tcp, quint16 port)
    {
        if (tcp) {
            tcp_ = std::make_unique<QTcpSocket>();
            tcp_->connectToHost(QHostAddress::LocalHost, port);
            tcp_->waitForConnected(WAIT_MS);
        } else {
            udp_ = std::make_unique<QUdpSocket>();
            udp_->connectToHost(QHostAddress::LocalHost, port);
        }
    }

    bool ready() const { return udp_ || tcp_->state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &bytes)
    {
        if (tcp_) {
            if (tcp_->state() == QAbstractSocket::ConnectedState && tcp_->write(bytes) > 0)
                tcp_->waitForBytesWritten(WAIT_MS);
        } else {
            udp_->write(bytes);
        }
    }

    // The next message, or nothing within `timeout_ms`.
    std::optional<Message> receive(int timeout_ms = WAIT_MS)
    {
        QByteArray bytes;
        if (tcp_) {
            while (!whole_message_in(buffer_)) {
                if (!tcp_->waitForReadyRead(timeout_ms))
                    return std::nullopt;
                buffer_ += tcp_->readAll();
            }
            const int size = byte_count(buffer_);
            bytes = buffer_.left(size);
            buffer_.remove(0, size);
        } else {
            if (!udp_->hasPendingDatagrams() && !udp_->waitForReadyRead(timeout_ms))
                return std::nullopt;
            bytes = udp_->receiveDatagram().data();
        }
        if (bytes.size() < 8)
            return std::nullopt;
        Message m;
        m.version = quint8(bytes[0]);
        m.type = quint8(bytes[1]);
        m.id = quint8(bytes[2]);
        m.status = quint8(bytes[3]);
        m.sequence = quint8(bytes[4]) << 8 | quint8(bytes[5]);
        m.body = bytes.mid(8);
        return m;
    }

    // The reply to one request: the request sent, the next message returned.
    std::optional<Message> exchange(int id, int sequence, const QByteArray &body = {})
    {
        send(message(REQUEST, id, sequence, body));
        return receive();
    }

    // TCP: whether the gateway closes the connection within the wait.
    bool closed_by_gateway()
    {
        if (tcp_->state() != QAbstractSocket::UnconnectedState)
            tcp_->waitForDisconnected(WAIT_MS);
        return tcp_->state() == QAbstractSocket::UnconnectedState;
    }

private:
    static int byte_count(const QByteArray &bytes) { return quint8(bytes[6]) << 8 | quint8(bytes[7]); }
    static bool whole_message_in(const QByteArray &bytes)
    {
        return bytes.size() >= 8 && bytes.size() >= byte_count(bytes);
    }

    std::unique_ptr<QTcpSocket> tcp_;
    std::unique_ptr<QUdpSocket> udp_;
    QByteArray buffer_;
};

// A gateway with two meters on its loop (electromagnetic at 1, vortex at 4).
struct Gateway {
    explicit Gateway(const QStringList &options = {})
        : simulator(QStringList{"--device", "electromag@1", "--device", "vortex@4", "--turnaround-ms", "5"}
                        + options,
                    sim::OnHartIp{})
    {
        if (simulator.wait_for_link())
            port = simulator.hartip_port();
    }
    sim::SimulatorProcess simulator;
    quint16 port = 0;
};

const QByteArray GATEWAY_KEY = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// The message at the start of `bytes`, if it is all there.
std::optional<Message> message_in(const QByteArray &bytes)
{
    if (bytes.size() < 8 || bytes.size() < (quint8(bytes[6]) << 8 | quint8(bytes[7])))
        return std::nullopt;
    const int count = quint8(bytes[6]) << 8 | quint8(bytes[7]);
    return Message{quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]),
                   quint8(bytes[3]), quint8(bytes[4]) << 8 | quint8(bytes[5]), bytes.mid(8, count - 8)};
}

std::optional<Message> next_message(QSslSocket &socket)
{
    QByteArray bytes;
    while (!message_in(bytes) && socket.waitForReadyRead(WAIT_MS))
        bytes += socket.readAll();
    return message_in(bytes);
}

void add_transport_rows()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("TCP") << true;
    QTest::newRow("UDP") << false;
}

} // namespace

class TestSimHartIp : public QObject {
    Q_OBJECT

private slots:
    void secured_gateway_over_tcp_data();
    void secured_gateway_over_tcp();
    void session_initiate_keep_alive_close_data();
    void session_initiate_keep_alive_close();
    void refused_session_data();
    void refused_session();
    void nak_on_a_bad_header_data();
    void nak_on_a_bad_header();
    void drop_after_closes_the_session_data();
    void drop_after_closes_the_session();
    void idle_session_closes_data();
    void idle_session_closes();
    void unaddressed_pdu_gets_no_reply();
    void random_bytes_leave_the_gateway_serving_data();
    void random_bytes_leave_the_gateway_serving();
    void read_of_two_meters_as_tshark_sees_it_data();
    void read_of_two_meters_as_tshark_sees_it();
    void tshark_sees_a_malformed_message();
    void generic_device_behind_the_gateway_data();
    void generic_device_behind_the_gateway();
};

// A session echoes the initiate's master type and timer, answers a
// keep-alive and a PDU with the request's sequence number, and ends with its
// close (on TCP, the connection closes too).
void TestSimHartIp::secured_gateway_over_tcp_data()
{
    QTest::addColumn<QByteArray>("key");          // the client's; empty: no TLS after the initiate
    QTest::addColumn<int>("initiate_version");
    QTest::addColumn<int>("initiate_status");     // of the clear initiate's response
    QTest::addColumn<bool>("secured");
    QTest::addColumn<int>("inside");              // what is sent inside TLS: 1 a version-1 initiate, 3 a PDU
    QTest::addColumn<int>("inside_status");

    QTest::newRow("version 1 initiate in the clear") << QByteArray() << 1 << 14 << false << 0 << 0;
    QTest::newRow("the right key, then a PDU") << GATEWAY_KEY << 2 << 0 << true << 3 << 0;
    QTest::newRow("the right key, then a version 1 initiate") << GATEWAY_KEY << 2 << 0 << true << 1 << 14;
    QTest::newRow("a wrong key") << QByteArray(16, 'x') << 2 << 0 << false << 0 << 0;
}

// --hartip-psk: the version-2 initiate and its response in the clear, then
// TLS with the key on the same connection; a wrong key gets no TLS, and a
// version-1 initiate, in the clear or inside TLS, is refused with status 14.
void TestSimHartIp::secured_gateway_over_tcp()
{
    QFETCH(QByteArray, key);
    QFETCH(int, initiate_version);
    QFETCH(int, initiate_status);
    QFETCH(bool, secured);
    QFETCH(int, inside);
    QFETCH(int, inside_status);
    Gateway gateway({"--hartip-psk", "gw1:" + GATEWAY_KEY.toHex()});
    QVERIFY(gateway.port != 0);
    QSslSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, gateway.port);
    QVERIFY(socket.waitForConnected(WAIT_MS));
    socket.write(message(REQUEST, INITIATE, 1, PRIMARY_MASTER_60S, initiate_version));
    const auto response = next_message(socket);
    QCOMPARE(head(response), head(Message{2, RESPONSE, INITIATE, initiate_status, 1, {}}));
    if (key.isEmpty())
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCiphers({QSslCipher("PSK-AES128-GCM-SHA256")});
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(config);
    connect(&socket, &QSslSocket::preSharedKeyAuthenticationRequired, [&key](QSslPreSharedKeyAuthenticator *q) {
        q->setIdentity("gw1");
        q->setPreSharedKey(key);
    });
    socket.startClientEncryption();
    QCOMPARE(socket.waitForEncrypted(WAIT_MS), secured);
    if (!secured)
        return;
    if (inside == 1)
        socket.write(message(REQUEST, INITIATE, 2, PRIMARY_MASTER_60S, 1));
    else
        socket.write(message(REQUEST, PDU, 2, short_frame(1, 0), 2));
    const auto answer = next_message(socket);
    QCOMPARE(head(answer), head(Message{2, RESPONSE, inside == 1 ? INITIATE : PDU, inside_status, 2, {}}));
    if (inside == PDU)
        QCOMPARE(device_type_in(answer->body), ELECTROMAG_TYPE);
}

void TestSimHartIp::session_initiate_keep_alive_close_data()
{
    add_transport_rows();
}

void TestSimHartIp::session_initiate_keep_alive_close()
{
    QFETCH(bool, tcp);
    Gateway gateway;
    QVERIFY(gateway.port != 0);
    Client client(tcp, gateway.port);
    QVERIFY(client.ready());

    const auto initiated = client.exchange(INITIATE, 7, PRIMARY_MASTER_60S);
    QCOMPARE(head(initiated), head(RESPONSE, INITIATE, 0, 7));
    QCOMPARE(initiated->body, PRIMARY_MASTER_60S);
    QCOMPARE(head(client.exchange(KEEP_ALIVE, 8)), head(RESPONSE, KEEP_ALIVE, 0, 8));

    const auto identity = client.exchange(PDU, 0x1234, short_frame(4, 0));
    QCOMPARE(head(identity), head(RESPONSE, PDU, 0, 0x1234));
    QCOMPARE(identity->body.left(3), QByteArray::fromHex("068400"));   // no preambles; address echoed
    QCOMPARE(device_type_in(identity->body), VORTEX_TYPE);
    QCOMPARE(gateway.simulator.record().filter(QRegularExpression("^-> ")),
             QStringList{"-> " + QString::fromLatin1(identity->body.toHex(' '))});

    QCOMPARE(head(client.exchange(CLOSE, 9)), head(RESPONSE, CLOSE, 0, 9));
    if (tcp) {
        QVERIFY(client.closed_by_gateway());
    } else {
        // The session is over: a PDU goes unanswered until a new initiate.
        client.send(message(REQUEST, PDU, 10, short_frame(1, 0)));
        QCOMPARE(head(client.exchange(INITIATE, 11, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 11));
        QCOMPARE(head(client.exchange(PDU, 12, short_frame(1, 0))), head(RESPONSE, PDU, 0, 12));
    }
}

// A session initiate the gateway cannot take is answered with the status
// that says why, and opens nothing.
void TestSimHartIp::refused_session_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("sessions_before");   // sessions other clients open first
    QTest::addColumn<QByteArray>("initiate");
    QTest::addColumn<int>("status");

    const QByteArray good = message(REQUEST, INITIATE, 3, PRIMARY_MASTER_60S);
    for (const bool tcp : {true, false}) {
        const char *transport = tcp ? "TCP" : "UDP";
        QTest::addRow("%s: version 2", transport)
            << tcp << QStringList() << 0 << message(REQUEST, INITIATE, 3, PRIMARY_MASTER_60S, 2) << 14;
        QTest::addRow("%s: secondary master", transport)
            << tcp << QStringList() << 0 << message(REQUEST, INITIATE, 3, QByteArray::fromHex("020000ea60")) << 2;
        QTest::addRow("%s: body of 4 bytes", transport)
            << tcp << QStringList() << 0 << message(REQUEST, INITIATE, 3, QByteArray::fromHex("010000ea")) << 5;
        QTest::addRow("%s: all sessions in use", transport)
            << tcp << QStringList{"--hartip-sessions", "1"} << 1 << good << 15;
        QTest::addRow("%s: third of two", transport) << tcp << QStringList() << 2 << good << 15;
        QTest::addRow("%s: refused as told", transport)
            << tcp << QStringList{"--hartip-refuse", "16"} << 0 << good << 16;
    }
}

void TestSimHartIp::refused_session()
{
    QFETCH(bool, tcp);
    QFETCH(QStringList, options);
    QFETCH(int, sessions_before);
    QFETCH(QByteArray, initiate);
    QFETCH(int, status);
    Gateway gateway(options);
    QVERIFY(gateway.port != 0);
    std::vector<std::unique_ptr<Client>> others;
    for (int k = 0; k < sessions_before; ++k) {
        others.push_back(std::make_unique<Client>(k % 2 == 0, gateway.port));
        QCOMPARE(head(others.back()->exchange(INITIATE, 1, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 1));
    }
    Client client(tcp, gateway.port);
    client.send(initiate);
    QCOMPARE(head(client.receive()), head(RESPONSE, INITIATE, status, 3));
    // No session: a keep-alive goes unanswered, the others' sessions still answer.
    client.send(message(REQUEST, KEEP_ALIVE, 4));
    for (const auto &other : others)
        QCOMPARE(head(other->exchange(KEEP_ALIVE, 2)), head(RESPONSE, KEEP_ALIVE, 0, 2));
    QCOMPARE(head(client.receive(300)), head(std::nullopt));
}

// A header the gateway cannot take gets a NAK with the request's id and
// sequence number; a byte count out of range loses a TCP stream, so that
// connection closes; the gateway goes on serving. A second initiate in an open
// session is refused with 16 and leaves it open.
void TestSimHartIp::nak_on_a_bad_header_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("connection_closes");

    for (const bool tcp : {true, false}) {
        const char *transport = tcp ? "TCP" : "UDP";
        QTest::addRow("%s: unknown message id 9", transport) << tcp << message(REQUEST, 9, 21) << 9 << 2 << false;
        QTest::addRow("%s: keep-alive of version 3", transport)
            << tcp << message(REQUEST, KEEP_ALIVE, 21, {}, 3) << int(KEEP_ALIVE) << 14 << false;
        QTest::addRow("%s: a response sent to the gateway", transport)
            << tcp << message(RESPONSE, KEEP_ALIVE, 21) << int(KEEP_ALIVE) << 2 << false;
        QTest::addRow("%s: byte count 4", transport)
            << tcp << header(1, REQUEST, KEEP_ALIVE, 0, 21, 4) << int(KEEP_ALIVE) << 5 << tcp;
        QTest::addRow("%s: byte count 60000", transport)
            << tcp << header(1, REQUEST, PDU, 0, 21, 60000) + short_frame(1, 0) << int(PDU) << 5 << tcp;
    }
    QTest::newRow("UDP: byte count beyond the datagram")
        << false << header(1, REQUEST, PDU, 0, 21, 40) + short_frame(1, 0) << int(PDU) << 5 << false;
    QTest::newRow("UDP: byte count short of the datagram")
        << false << header(1, REQUEST, KEEP_ALIVE, 0, 21, 8) + QByteArray(3, 'x') << int(KEEP_ALIVE) << 5 << false;
    QTest::newRow("initiate in an open session")
        << true << message(REQUEST, INITIATE, 21, PRIMARY_MASTER_60S) << int(INITIATE) << 16 << false;
}

void TestSimHartIp::nak_on_a_bad_header()
{
    QFETCH(bool, tcp);
    QFETCH(QByteArray, bad);
    QFETCH(int, id);
    QFETCH(int, status);
    QFETCH(bool, connection_closes);
    Gateway gateway;
    QVERIFY(gateway.port != 0);
    Client client(tcp, gateway.port);
    QCOMPARE(head(client.exchange(INITIATE, 20, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 20));

    client.send(bad);
    QCOMPARE(head(client.receive()), head(id == INITIATE ? RESPONSE : NAK, id, status, 21));
    if (connection_closes) {
        QVERIFY(client.closed_by_gateway());
        return;
    }
    const auto still = client.exchange(PDU, 22, short_frame(1, 0));
    QCOMPARE(head(still), head(RESPONSE, PDU, 0, 22));
    QCOMPARE(device_type_in(still->body), ELECTROMAG_TYPE);
}

// --hartip-drop-after N: the session ends after its N-th PDU's reply (on TCP
// the connection closes); a new session works again.
void TestSimHartIp::drop_after_closes_the_session_data()
{
    add_transport_rows();
}

void TestSimHartIp::drop_after_closes_the_session()
{
    QFETCH(bool, tcp);
    Gateway gateway({"--hartip-drop-after", "2"});
    QVERIFY(gateway.port != 0);
    Client client(tcp, gateway.port);
    QCOMPARE(head(client.exchange(INITIATE, 1, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 1));
    for (const int sequence : {2, 3})
        QCOMPARE(head(client.exchange(PDU, sequence, short_frame(1, 0))), head(RESPONSE, PDU, 0, sequence));
    if (tcp)
        QVERIFY(client.closed_by_gateway());
    else
        client.send(message(REQUEST, KEEP_ALIVE, 4));   // no session any more: no answer

    // TCP: a new connection; UDP: the same peer.
    const auto reconnected = tcp ? std::make_unique<Client>(tcp, gateway.port) : nullptr;
    Client &again = reconnected ? *reconnected : client;
    QCOMPARE(head(again.exchange(INITIATE, 5, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 5));
    QCOMPARE(head(again.exchange(PDU, 6, short_frame(4, 0))), head(RESPONSE, PDU, 0, 6));
}

// The inactivity close timer ends a session nothing arrives in: TCP closes
// the connection; over UDP a later keep-alive is not answered.
void TestSimHartIp::idle_session_closes_data()
{
    add_transport_rows();
}

void TestSimHartIp::idle_session_closes()
{
    QFETCH(bool, tcp);
    Gateway gateway;
    QVERIFY(gateway.port != 0);
    Client client(tcp, gateway.port);
    const QByteArray in_200_ms = QByteArray::fromHex("01000000c8");
    QCOMPARE(head(client.exchange(INITIATE, 1, in_200_ms)), head(RESPONSE, INITIATE, 0, 1));
    if (tcp) {
        QVERIFY(client.closed_by_gateway());
        return;
    }
    QTest::qWait(1500);   // well past the timer
    client.send(message(REQUEST, KEEP_ALIVE, 2));
    // The next message is the new initiate's reply, not one to the keep-alive.
    QCOMPARE(head(client.exchange(INITIATE, 3, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 3));
}

// A PDU no instrument on the loop is addressed by gets no reply, as from a
// silent loop; the record says so.
void TestSimHartIp::unaddressed_pdu_gets_no_reply()
{
    Gateway gateway;
    QVERIFY(gateway.port != 0);
    Client client(true, gateway.port);
    QCOMPARE(head(client.exchange(INITIATE, 1, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 1));
    client.send(message(REQUEST, PDU, 2, short_frame(2, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(gateway.simulator.record().filter(QRegularExpression("^-> ")),
                              QStringList{"-> (no answer)"}, WAIT_MS);
    QCOMPARE(head(client.exchange(PDU, 3, short_frame(1, 0))), head(RESPONSE, PDU, 0, 3));
}

// Bytes of any kind, in and out of a session, never stop the gateway: after
// a few hundred random messages and fragments, a new client is served.
void TestSimHartIp::random_bytes_leave_the_gateway_serving_data()
{
    add_transport_rows();
}

void TestSimHartIp::random_bytes_leave_the_gateway_serving()
{
    QFETCH(bool, tcp);
    Gateway gateway;
    QVERIFY(gateway.port != 0);
    QRandomGenerator random(20261216);
    for (int round = 0; round < 20; ++round) {
        Client client(tcp, gateway.port);
        if (round % 2)
            client.exchange(INITIATE, 1, PRIMARY_MASTER_60S);
        for (int k = 0; k < 20; ++k) {
            QByteArray bytes(int(random.bounded(1, 40)), '\0');
            for (char &b : bytes)
                b = char(random.bounded(256));
            if (k % 3 == 0)   // a header of version 1 with its real size, the rest random
                bytes = header(1, int(random.bounded(4)), int(random.bounded(5)), 0, k, 8 + int(bytes.size())) + bytes;
            client.send(bytes);
        }
        client.send(message(REQUEST, CLOSE, 99));   // a UDP session would stay open until its timer runs out
    }
    Client fresh(tcp, gateway.port);
    QCOMPARE(head(fresh.exchange(INITIATE, 1, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 1));
    QCOMPARE(head(fresh.exchange(PDU, 2, short_frame(4, 0))), head(RESPONSE, PDU, 0, 2));
}

// Commands 0, 13 and 3 to both meters of the loop, then the close: the
// replies come from the addressed meter, and tshark reads every packet of the
// capture as valid HART-IP with the commands sent.
void TestSimHartIp::read_of_two_meters_as_tshark_sees_it_data()
{
    add_transport_rows();
}

void TestSimHartIp::read_of_two_meters_as_tshark_sees_it()
{
    QFETCH(bool, tcp);
    QTemporaryDir dir;
    const QString pcap = dir.filePath("hartip.pcap");
    Gateway gateway({"--pcap", pcap});
    QVERIFY(gateway.port != 0);
    Client client(tcp, gateway.port);
    QList<TsharkMessage> expected;
    int sequence = 1;
    const auto expect = [&](int id, std::optional<int> command) {
        expected << TsharkMessage{1, REQUEST, id, sequence, command}
                 << TsharkMessage{1, RESPONSE, id, sequence, command};
        ++sequence;
    };

    QCOMPARE(head(client.exchange(INITIATE, sequence, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, sequence));
    expect(INITIATE, std::nullopt);
    for (const auto &[address, type] : {std::pair(1, ELECTROMAG_TYPE), std::pair(4, VORTEX_TYPE)}) {
        const auto identity = client.exchange(PDU, sequence, short_frame(address, 0));
        QCOMPARE(head(identity), head(RESPONSE, PDU, 0, sequence));
        QCOMPARE(device_type_in(identity->body), type);
        expect(PDU, 0);
        const QByteArray long_address = long_address_in(identity->body);
        for (const int command : {13, 3}) {
            const auto reply = client.exchange(PDU, sequence, long_frame(long_address, command));
            QCOMPARE(head(reply), head(RESPONSE, PDU, 0, sequence));
            QCOMPARE(reply->body.left(7), QByteArray::fromHex("86") + long_address + char(command));
            QCOMPARE(quint8(reply->body[8]), quint8(0));   // response code: success
            expect(PDU, command);
        }
    }
    QCOMPARE(head(client.exchange(CLOSE, sequence)), head(RESPONSE, CLOSE, 0, sequence));
    expect(CLOSE, std::nullopt);
    gateway.simulator.stop();

    const TsharkView view = read_with_tshark(pcap, gateway.port);
    QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
    QCOMPARE(view.packets_without_hartip, 0);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QStringList seen;
    for (const TsharkMessage &m : view.messages)
        seen << describe(m);
    QStringList wanted;
    for (const TsharkMessage &m : expected)
        wanted << describe(m);
    QCOMPARE(seen, wanted);
}

// A datagram whose byte count runs past its end is in the capture as it came,
// and the tshark check reports it malformed (the gateway's NAK is valid).
void TestSimHartIp::tshark_sees_a_malformed_message()
{
    QTemporaryDir dir;
    const QString pcap = dir.filePath("hartip.pcap");
    Gateway gateway({"--pcap", pcap});
    QVERIFY(gateway.port != 0);
    Client client(false, gateway.port);
    client.send(header(1, REQUEST, INITIATE, 0, 1, 255) + QByteArray(1, char(1)));
    QCOMPARE(head(client.receive()), head(NAK, INITIATE, 5, 1));
    gateway.simulator.stop();

    const TsharkView view = read_with_tshark(pcap, gateway.port);
    QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
    QCOMPARE(view.packets, 2);
    QVERIFY(view.problems.contains("packet 1 malformed"));
    for (const QString &problem : view.problems)   // the malformed packet and tshark's error on it, no other
        QVERIFY2(problem.startsWith("packet 1"), qPrintable(problem));
}



// The third-party transmitter on the gateway's loop, HART 7 or HART 5 as its
// options say: its identity at its polling address, command 3 with its
// variables, 64 for a device-specific command; the record holds what it got.
void TestSimHartIp::generic_device_behind_the_gateway_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("identity_size");
    QTest::addColumn<int>("variables_size");

    QTest::newRow("TCP, HART 7, four variables") << true << QStringList{} << 7 << 22 << 24;
    QTest::newRow("UDP, HART 7, two variables") << false << QStringList{"--generic-variables", "2"} << 7 << 22 << 14;
    QTest::newRow("TCP, HART 5, one variable")
        << true << QStringList{"--generic-revision", "5", "--generic-variables", "1"} << 5 << 12 << 9;
}

void TestSimHartIp::generic_device_behind_the_gateway()
{
    QFETCH(bool, tcp);
    QFETCH(QStringList, options);
    QFETCH(int, revision);
    QFETCH(int, identity_size);
    QFETCH(int, variables_size);

    Gateway gateway(QStringList{"--device", "generic@3"} + options);
    QVERIFY(gateway.port != 0);
    Client client(tcp, gateway.port);
    QCOMPARE(head(client.exchange(INITIATE, 1, PRIMARY_MASTER_60S)), head(RESPONSE, INITIATE, 0, 1));
    const auto identity = client.exchange(PDU, 2, short_frame(3, 0));
    QCOMPARE(head(identity), head(RESPONSE, PDU, 0, 2));
    QCOMPARE(device_type_in(identity->body), GENERIC_TYPE);
    QCOMPARE(quint8(identity->body[3]) - 2, identity_size);   // byte count less the two status bytes
    QCOMPARE(int(quint8(identity->body[6 + 4])), revision);
    const QByteArray long_address = long_address_in(identity->body);
    const auto variables = client.exchange(PDU, 3, long_frame(long_address, 3));
    QCOMPARE(head(variables), head(RESPONSE, PDU, 0, 3));
    QCOMPARE(quint8(variables->body[7]) - 2, variables_size);
    const auto specific = client.exchange(PDU, 4, long_frame(long_address, 128));
    QCOMPARE(head(specific), head(RESPONSE, PDU, 0, 4));
    QCOMPARE(specific->body.left(7), QByteArray::fromHex("86") + long_address + char(128));
    QCOMPARE(quint8(specific->body[8]), quint8(64));   // response code: not implemented
    QTRY_COMPARE_WITH_TIMEOUT(request_commands(requests_in_record(gateway.simulator.record())),
                              (QList<int>{0, 3, 128}), WAIT_MS);
}

QTEST_GUILESS_MAIN(TestSimHartIp)
#include "test_sim_hartip.moc"
