// The HART-IP link against a small server in the test: it answers as a
// gateway does, or as each test scripts it, and keeps every message it got.
// The messages it sends and expects are built here byte by byte.
#include "hart/hart_frame.h"
#include "headless/exit_status.h"
#include "headless/headless_monitor.h"
#include "hart/hartip_address.h"
#include "hart/hartip_link.h"
#include "hart/link_opener.h"
#include "hart/link_settings.h"
#include "hart/port_session.h"
#include "hart/retry_rule.h"
#include "instrument.h"
#include "log_recorder.h"
#include "settings_file.h"
#include "window_fixture.h"

#include <QMutex>
#include <QNetworkDatagram>
#include <QSemaphore>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <atomic>

// Drives HartIpLink, and the port session, monitor and window above it, from the test's thread
// while a scripted server answers on its own thread. The server records a message with its
// connection number, then sends what the test's Script returns. Tests compare the reply or
// LinkError text, the console's warnings and the record, where over TCP connection 0 is the first
// session and 1 the one opened after a loss. The last tests check port texts and settings without
// a server. The macro lets hart::Repeat be a column of test data.
Q_DECLARE_METATYPE(hart::Repeat)

namespace {

// The five address bytes of a long frame. The fake gateway copies them from the request into its
// reply, so no meter with this address has to exist.
const QByteArray ADDRESS = QByteArray::fromHex("a6c1a40102");

// The cast matters where char is signed: the byte 0xea would otherwise widen to a negative int and
// spoil the shifts in word_of. The index must lie inside the array.
quint8 byte_of(const QByteArray &b, int i) { return quint8(b[i]); }
// Big-endian, as HART-IP headers are: bytes 00 0d give 13. It reads b[i] and b[i + 1], so callers
// need both bytes to be there.
quint16 word_of(const QByteArray &b, int i) { return quint16(byte_of(b, i) << 8 | byte_of(b, i + 1)); }

// A HART-IP message as the server sends it.
QByteArray message(quint8 type, quint8 id, quint8 status, quint16 sequence, const QByteArray &body = {},
                   quint8 version = 1)
{
    // The byte count covers the header as well as the body: a session initiate with its five body
    // bytes counts 8 + 5 = 13, sent as 00 0d.
    const int count = 8 + int(body.size());
    QByteArray m;
    m.append(char(version));
    m.append(char(type));
    m.append(char(id));
    m.append(char(status));
    m.append(char(sequence >> 8));
    m.append(char(sequence & 0xFF));
    m.append(char(count >> 8));
    m.append(char(count & 0xFF));
    return m + body;
}

// The fixed header offsets: id at byte 2, sequence at bytes 4 and 5, byte count at 6 and 7, body
// from byte 8. A message without a body gives an empty array from body_of.
quint8 id_of(const QByteArray &m) { return byte_of(m, 2); }
quint16 sequence_of(const QByteArray &m) { return word_of(m, 4); }
QByteArray body_of(const QByteArray &m) { return m.mid(8); }

// The meter's reply to a long-frame request (delimiter on), without preambles.
QByteArray reply_frame(const QByteArray &request_pdu, const QByteArray &data)
{
    // The request must hold at least seven bytes: the delimiter at 0, the address at 1 to 5 and
    // the command at 6. The preambles have to be cut off first, or these offsets read the wrong
    // bytes.
    QByteArray frame;
    frame.append(char(0x86));
    frame.append(request_pdu.mid(1, 5));
    frame.append(request_pdu[6]);   // the command
    // The count takes in the response code and the device status next to the data: for one data
    // byte it is 3, and the whole frame is then 12 bytes long.
    frame.append(char(data.size() + 2));
    frame.append(char(0));          // response code
    frame.append(char(0));          // device status
    frame.append(data);
    // The check byte is the XOR of everything from the delimiter to the last data byte, so it can
    // only be worked out once the frame is otherwise complete. Adding a field after this loop
    // would make the check fail.
    quint8 sum = 0;
    for (char c : frame)
        sum ^= quint8(c);
    frame.append(char(sum));
    return frame;
}

// What the server does with one message: the messages it sends back, and
// whether it then drops the connection.
struct Reaction {
    // Written in list order. An empty list is a server that stays silent, which is how the tests
    // stage lost messages.
    QList<QByteArray> send;
    // Acted on only after the messages in `send` are written out, and only by the TCP server:
    // serve_udp has no connection to drop and ignores it.
    bool drop = false;
};

// A gateway's answer: the session opened, kept and closed, each request
// answered by the meter with `data`.
Reaction gateway(const QByteArray &m, const QByteArray &data = QByteArray::fromHex("0102"))
{
    // Each answer carries the request's sequence number, because the link drops a response with
    // any other one, as late_response_dropped shows.
    const quint16 seq = sequence_of(m);
    switch (id_of(m)) {
    case 0:
        // Returning the initiate's body unchanged grants the master type and the inactivity timer
        // just as they were asked for.
        return {{message(1, 0, 0, seq, body_of(m))}};
    case 3:
        return {{message(1, 3, 0, seq, reply_frame(body_of(m), data))}};
    // Keep-alive (2) and close (1) are answered alike: the same id, status 0 and no body.
    default:
        return {{message(1, id_of(m), 0, seq)}};
    }
}

using Script = std::function<Reaction(const QByteArray &message, int connection)>;

// A gateway with a simulated meter on its loop: each PDU goes to the meter
// with preambles, as on the loop, and its reply comes back without them.
Script gateway_to(std::shared_ptr<sim::Instrument> meter)
{
    // The lambda shares ownership of the meter, so it lives as long as the server's script does.
    // respond() runs on the server's thread, not on the test's.
    return [meter](const QByteArray &m, int) {
        if (id_of(m) != 3)
            return gateway(m);
        // The meter may answer with several transmissions; their bytes are joined before the
        // preambles are cut. If it stays silent the reply is empty, and the gateway's response
        // carries no frame.
        QByteArray reply;
        for (const sim::Transmission &t : meter->respond(QByteArray(5, char(0xFF)) + body_of(m)))
            reply += t.bytes;
        // Stops at the first byte that is not 0xFF, which is the delimiter (0x86 in a long-frame
        // reply), so 0xFF bytes further on in the data are kept.
        while (reply.startsWith(char(0xFF)))
            reply.remove(0, 1);
        return Reaction{{message(1, 3, 0, sequence_of(m), reply)}};
    };
}

// A HART-IP server on its own thread, on a port of the loopback interface.
class FakeServer {
public:
    // The thread starts in the body, when every member is already built, and the constructor
    // returns only after the server has its port. A test can therefore call port() at once. The
    // script runs on the server's thread: what it captures by reference must be declared before
    // the server, so that it outlives it.
    FakeServer(bool udp, Script script) : udp_(udp), script_(std::move(script))
    {
        thread_.reset(QThread::create([this] { udp_ ? serve_udp() : serve_tcp(); }));
        thread_->start();
        ready_.acquire();
    }
    ~FakeServer()
    {
        // The serving loops look at this flag between waits of about 20 ms and then return.
        // Waiting for the thread here keeps it from using the members or the script's captures
        // after they are gone.
        stop_ = true;
        thread_->wait();
    }

    quint16 port() const { return port_; }
    QString port_text() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(udp_ ? "hartip+udp" : "hartip").arg(port_);
    }
    // Every message received, with the number of the connection it came on.
    QList<QPair<int, QByteArray>> received() const
    {
        // Returns a copy made under the lock, so a test can look through it while the server goes
        // on appending.
        const QMutexLocker lock(&mutex_);
        return received_;
    }

private:
    Reaction react(const QByteArray &m, int connection)
    {
        {
            // The message is recorded before the script runs and before an answer leaves, so once
            // the link has its response the request is already in received(). The lock is released
            // before the script is called, which leaves received() free while the script works.
            const QMutexLocker lock(&mutex_);
            received_.append({connection, m});
        }
        return script_(m, connection);
    }

    void serve_tcp()
    {
        // The sockets are made on this thread because Qt ties a socket to the thread that creates
        // it. Port 0 lets the system pick a free port, and port_ must be stored before ready_ is
        // released, since the constructor returns on that signal.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        ready_.release();
        int connection = 0;
        while (!stop_) {
            // The thread has no event loop: the waitFor calls are what makes the sockets work, and
            // their short limits let stop_ be noticed.
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            // Belongs to one connection: what is left unread when it drops is discarded and cannot
            // run into the first message of the next one.
            QByteArray buffer;
            bool open = true;
            while (open && !stop_ && socket->state() == QAbstractSocket::ConnectedState) {
                socket->waitForReadyRead(20);
                buffer += socket->readAll();
                // TCP may split or join messages, so bytes gather until a whole one is there. With
                // 8 bytes of a 13-byte initiate, 8 >= 13 is false and the loop reads on; with two
                // messages in one read, both are handled in turn.
                while (open && buffer.size() >= 8 && buffer.size() >= word_of(buffer, 6)) {
                    const QByteArray m = buffer.left(word_of(buffer, 6));
                    buffer.remove(0, m.size());
                    const Reaction reaction = react(m, connection);
                    for (const QByteArray &out : reaction.send)
                        socket->write(out);
                    // Pushes the answer out before a drop or the next message. The loop ends when
                    // nothing is left to write, or when a wait of up to a second fails because the
                    // peer is gone.
                    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(1000)) {
                    }
                    if (reaction.drop) {
                        socket->disconnectFromHost();
                        open = false;
                    }
                }
            }
            // Goes up when a connection has ended, and one connection is served at a time. The
            // first is therefore 0 and the reconnect after a drop is 1, the numbers scripts and
            // tests count on.
            ++connection;
        }
    }

    void serve_udp()
    {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        port_ = socket.localPort();
        ready_.release();
        while (!stop_) {
            socket.waitForReadyRead(20);
            // One wake-up may stand for several datagrams, so all pending ones are taken. Each is
            // one whole message and needs no buffer, and the connection number given to the script
            // is 0 throughout.
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                for (const QByteArray &out : react(datagram.data(), 0).send)
                    socket.writeDatagram(out, datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        }
    }

    bool udp_;
    Script script_;
    std::unique_ptr<QThread> thread_;
    // Released once by the serving thread when port_ is set; the constructor waits for it.
    QSemaphore ready_;
    std::atomic<bool> stop_{false};
    // Written by the serving thread and read by the test's; it is 0 until the server listens.
    std::atomic<quint16> port_{0};
    // Guards received_, the list both threads use; mutable so that the const received() can lock
    // it.
    mutable QMutex mutex_;
    QList<QPair<int, QByteArray>> received_;
};

// A gateway of version 2 that answers the clear session initiate and then
// speaks TLS without any PSK suite, as one set up for certificates only;
// says nothing more; or closes the connection.
class SecureGateway {
public:
    // What follows the clear answer to the initiate: a TLS handshake started with neither
    // certificate nor key set here, an open connection with nothing more said, or a disconnect.
    enum Then { Certificates, Silence, Close };
    explicit SecureGateway(Then then)
    {
        QSemaphore ready;
        thread_.reset(QThread::create([this, &ready, then] {
            // Made inside the thread, like the sockets of FakeServer. It serves a single
            // connection, after which the thread ends.
            Listening server;
            server.listen(QHostAddress::LocalHost, 0);
            port_ = server.serverPort();
            ready.release();
            while (!stop_ && !server.waitForNewConnection(20)) {
            }
            // Declared after `server`, so it is destroyed first. The socket is the server's child,
            // and deleting it takes it off the parent's list; in the other order it would be
            // deleted twice. It is null when the gateway was stopped before anyone connected.
            std::unique_ptr<QTcpSocket> connection(server.nextPendingConnection());
            if (!connection)
                return;
            // Holds because Listening queues QSslSocket objects and nothing else.
            auto *tls = static_cast<QSslSocket *>(connection.get());
            QByteArray initiate;
            // An initiate is 13 bytes, 8 of header and 5 of body, and may come in pieces. Reading
            // stops there, before any TLS bytes.
            while (!stop_ && initiate.size() < 13 && tls->waitForReadyRead(20))
                initiate += tls->readAll();
            // The answer must be in version 2 and go out before encryption starts, since the
            // initiate and its response travel in the clear. The sequence number and the body are
            // returned as they came.
            tls->write(message(1, 0, 0, word_of(initiate, 4), initiate.mid(8), 2));
            tls->waitForBytesWritten(1000);
            if (then == Certificates) {
                tls->startServerEncryption();
                tls->waitForEncrypted(2000);
            }
            if (then == Close)
                tls->disconnectFromHost();
            // Keeps the connection open and throws away what arrives, until the link leaves or the
            // test ends. For Silence this is the whole behaviour: the link's ClientHello is read
            // and gets no answer.
            while (!stop_ && tls->state() == QAbstractSocket::ConnectedState) {
                tls->waitForReadyRead(20);
                tls->readAll();
            }
        }));
        thread_->start();
        ready.acquire();
    }
    ~SecureGateway()
    {
        stop_ = true;
        thread_->wait();
    }
    quint16 port() const { return port_; }

private:
    // QTcpServer would make plain QTcpSocket objects, which cannot turn to TLS on the same
    // connection. The override makes a QSslSocket instead and must queue it itself, or
    // nextPendingConnection() would find nothing.
    class Listening : public QTcpServer {
    protected:
        void incomingConnection(qintptr descriptor) override
        {
            auto *socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            addPendingConnection(socket);
        }
    };
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    std::atomic<quint16> port_{0};
};

// Two seconds are enough on the loopback and keep the failing cases short. Expected texts quote
// them as 2000 ms, so a change here has to be made there too. The inactivity timer keeps its
// default of 60 s, which messages_of_a_session looks for in the initiate.
HartIpTimeouts quick_timeouts()
{
    HartIpTimeouts timeouts;
    timeouts.connect_us = 2'000'000;
    timeouts.reply_us = 2'000'000;
    return timeouts;
}

// The constructor opens the session, so the initiate is already answered when this returns; a
// refusal comes out of it as a LinkError.
std::unique_ptr<HartIpLink> link_to(const FakeServer &server)
{
    return std::make_unique<HartIpLink>(parse_hartip_address(server.port_text()), quick_timeouts());
}

// The request the drivers write: command 3 to the meter, five preambles first.
QByteArray command_3() { return hart::long_frame(ADDRESS, 3, {}); }

// One try of a read, as a transaction makes it.
LinkReply transaction(HartLink &link, const QByteArray &request = command_3())
{
    // The repeat class is set before the request is written: it decides whether the link may send
    // the request again if the connection is lost on the way.
    link.set_request_repeat(hart::Repeat::Read);
    link.write_all(request);
    return link.read_reply(hart::MAX_REPLY_BYTES);
}

// The text of the LinkError `work` throws; empty when it throws none.
QString failure_of(const std::function<void()> &work)
{
    // Only a LinkError becomes text; any other exception passes through and fails the test. An
    // empty result therefore means that the work ran to its end.
    try {
        work();
    } catch (const LinkError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// Holds no fields: each test builds its own server, link and recorder. Qt Test runs a slot once
// for every row of the slot with the same name and `_data` at its end, so the two names must stay
// matched.
class TestHartIpLink : public QObject {
    Q_OBJECT
private slots:
    void messages_of_a_session_data();
    void messages_of_a_session();
    void late_response_dropped();
    void session_refused_data();
    void session_refused();
    void server_shortens_the_timer();
    void request_refused_data();
    void request_refused();
    void nak_leaves_the_request_unanswered();
    void monitor_survives_a_gateway_fault_data();
    void monitor_survives_a_gateway_fault();
    void connection_refused();
    void host_not_found();
    void lost_session_opened_again_data();
    void lost_session_opened_again();
    void second_drop_fails();
    void secure_session_not_secured_data();
    void secure_session_not_secured();
    void unreadable_stream_reconnected_data();
    void lost_udp_initiate_repeated_data();
    void lost_udp_initiate_repeated();
    void unreadable_stream_reconnected();
    void through_the_port_session();
    void window_connects_through_a_gateway();
    void port_texts_data();
    void port_texts();
    void bad_port_texts_data();
    void bad_port_texts();
    void settings_data();
    void settings();
};

void TestHartIpLink::messages_of_a_session_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("TCP") << false;
    QTest::newRow("UDP") << true;
}

// Session initiate as primary master with the timer, a request as a PDU
// without preambles, a keep-alive and the close, header byte for byte.
void TestHartIpLink::messages_of_a_session()
{
    // The data byte 2a only has to be recognised in the reply. Keep-alive and close are called by
    // hand here, so that the record holds one message of each kind in a known order.
    QFETCH(bool, udp);
    FakeServer server(udp, [](const QByteArray &m, int) { return gateway(m, QByteArray::fromHex("2a")); });
    auto link = link_to(server);
    const LinkReply reply = transaction(*link);
    link->keep_alive();
    link->close();

    QCOMPARE(reply.parsed.status, hart::ReplyStatus::Ok);
    QCOMPARE(reply.parsed.data, QByteArray::fromHex("2a"));
    // The link hands over the raw frame as well as the parsed one. The expected bytes come from
    // the same PDU, the request without its five preambles.
    QCOMPARE(reply.bytes, reply_frame(command_3().mid(5), QByteArray::fromHex("2a")));
    const auto received = server.received();
    QCOMPARE(received.size(), 4);
    // 60 s = 0x0000ea60 ms.
    QCOMPARE(received[0].second.toHex(' '), QByteArray("01 00 00 00 00 00 00 0d 01 00 00 ea 60"));
    const QByteArray pdu = command_3().mid(5);
    QCOMPARE(quint8(pdu[0]), quint8(0x82));
    // Sequence 1 follows the initiate's 0. The count 0x11 is 17: 8 bytes of header and a PDU of 9
    // (delimiter, five address bytes, command, byte count 0, check byte).
    QCOMPARE(received[1].second, QByteArray::fromHex("0100030000010011") + pdu);
    QCOMPARE(received[2].second.toHex(' '), QByteArray("01 00 02 00 00 02 00 08"));
    QCOMPARE(received[3].second.toHex(' '), QByteArray("01 00 01 00 00 03 00 08"));
}

// A response with another sequence number (the late reply to an earlier
// request) is dropped, whatever it carries, and the request's own is taken.
void TestHartIpLink::late_response_dropped()
{
    FakeServer server(false, [](const QByteArray &m, int) {
        if (id_of(m) != 3)
            return gateway(m);
        // The request has sequence 1, so the stale response carries 0, the number of the initiate.
        // Both frames are well formed and differ only in their data, so taking the wrong one shows
        // up as dead instead of beef.
        const quint16 seq = sequence_of(m);
        return Reaction{{message(1, 3, 0, quint16(seq - 1), reply_frame(body_of(m), QByteArray::fromHex("dead"))),
                         message(1, 3, 0, seq, reply_frame(body_of(m), QByteArray::fromHex("beef")))}};
    });
    auto link = link_to(server);
    ConsoleRecorder console;
    const LinkReply reply = transaction(*link);
    QCOMPARE(reply.parsed.status, hart::ReplyStatus::Ok);
    QCOMPARE(reply.parsed.data, QByteArray::fromHex("beef"));
    // The dropped response is reported once; the one that was taken adds no line.
    QCOMPARE(console.warnings().size(), 1);
}

void TestHartIpLink::session_refused_data()
{
    // 1 is a response, 3 an error message and 15 a NAK. A response and a NAK give their reason in
    // the status byte; the error message leaves the status at 0 and has its code in the body.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("words");

    QTest::newRow("all sessions in use") << 1 << 15 << QByteArray() << "заняты все сессии сервера";
    QTest::newRow("wrong master type") << 1 << 2 << QByteArray() << "неверный тип ведущего устройства";
    QTest::newRow("unsupported version") << 1 << 14 << QByteArray() << "версия протокола HART-IP не поддерживается";
    QTest::newRow("session already open") << 1 << 16 << QByteArray() << "сессия уже открыта";
    // A code without words of its own is shown as its number, so the user still has something to
    // report.
    QTest::newRow("a status not known") << 1 << 99 << QByteArray() << "статус 99";
    QTest::newRow("NAK") << 15 << 5 << QByteArray() << "слишком мало байт данных";
    QTest::newRow("error message") << 3 << 0 << QByteArray::fromHex("01")
                                   << "сессия основного ведущего устройства недоступна";
}

void TestHartIpLink::session_refused()
{
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, words);
    FakeServer server(false, [&](const QByteArray &m, int) {
        return Reaction{{message(quint8(type), id_of(m), quint8(status), sequence_of(m), body)}};
    });
    // The refusal is thrown while the link is being built, so no link object is left to use or
    // close.
    const QString failure = failure_of([&] { link_to(server); });
    QCOMPARE(failure, QStringLiteral("Шлюз HART-IP 127.0.0.1:%1 отказал в сессии: %2").arg(server.port()).arg(words));
}

// "Set to nearest possible value": the session stands, with the server's timer.
void TestHartIpLink::server_shortens_the_timer()
{
    FakeServer server(false, [](const QByteArray &m, int) {
        if (id_of(m) != 0)
            return gateway(m);
        // Status 8 here is not a refusal. The body grants 0x00007530 = 30000 ms in place of the
        // 60000 asked for, and the link must take this value, 30,000,000 µs: keeping to its own
        // longer timer could let the session run out.
        return Reaction{{message(1, 0, 8, sequence_of(m), QByteArray::fromHex("0100007530"))}};
    });
    auto link = link_to(server);
    QCOMPARE(link->inactivity_us(), qint64(30'000'000));
    QCOMPARE(transaction(*link).parsed.status, hart::ReplyStatus::Ok);
}

void TestHartIpLink::request_refused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    // The session opens normally in both rows; only the request is turned down. Unlike a NAK,
    // these answers throw a LinkError out of the transaction.
    QTest::newRow("error message") << 3 << 0 << QByteArray::fromHex("02") << "сообщил об ошибке: служба недоступна";
    QTest::newRow("response without a frame") << 1 << 99 << QByteArray()
                                               << "не передал запрос прибору: статус 99";
}

void TestHartIpLink::request_refused()
{
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    FakeServer server(false, [&](const QByteArray &m, int) {
        if (id_of(m) != 3)
            return gateway(m);
        return Reaction{{message(quint8(type), 3, quint8(status), sequence_of(m), body)}};
    });
    auto link = link_to(server);
    QCOMPARE(failure_of([&] { transaction(*link); }),
             QStringLiteral("Шлюз HART-IP 127.0.0.1:%1 %2").arg(server.port()).arg(text));
}

// A NAK: the request is unanswered, not a failure of the link; the next
// request goes on a new session.
void TestHartIpLink::nak_leaves_the_request_unanswered()
{
    std::atomic<int> pdus{0};
    FakeServer server(false, [&](const QByteArray &m, int) {
        // The id is tested first, so the counter moves for requests alone: the initiate does not
        // use up the one NAK, and the second request is answered.
        if (id_of(m) == 3 && pdus++ == 0)
            return Reaction{{message(15, 3, 5, sequence_of(m))}};
        return gateway(m);
    });
    auto link = link_to(server);
    ConsoleRecorder console;
    LinkReply first;
    // A NAK must not throw. The try comes back without bytes and is judged Silent, the same as a
    // meter that did not answer, so the caller's own retry rule applies.
    QCOMPARE(failure_of([&] { first = transaction(*link); }), QString());
    QVERIFY(first.bytes.isEmpty());
    QCOMPARE(hart::judge_try(first), hart::TryResult::Silent);
    QCOMPARE(console.warnings(),
             QStringList{QStringLiteral("[WARNING] Шлюз HART-IP 127.0.0.1:%1 не принял запрос (NAK): слишком мало байт "
                                        "данных; сессия откроется заново со следующим запросом")
                             .arg(server.port())});
    QCOMPARE(transaction(*link).parsed.status, hart::ReplyStatus::Ok);
    const auto received = server.received();
    // Initiate and request on connection 0, then initiate and request on connection 1. The new
    // session is opened by the second request, as the warning announces.
    QCOMPARE(received.size(), 4);
    QCOMPARE(received[2].first, 1);
    QCOMPARE(id_of(received[2].second), quint8(0));
}

void TestHartIpLink::monitor_survives_a_gateway_fault_data()
{
    QTest::addColumn<QByteArray>("fault");   // in place of the response to one request of command 3
    QTest::newRow("NAK") << message(15, 3, 5, 0);
    // The last four bytes are sequence and byte count. The test overwrites the sequence, which
    // leaves a count of 0xffff = 65535, longer than any HART-IP message.
    QTest::newRow("garbled header") << QByteArray::fromHex("01010300ffffffff");
}

// A continuous reading through a gateway that NAKs one request of the
// reading, or garbles its response: the reading goes on, on a new session,
// to its count.
void TestHartIpLink::monitor_survives_a_gateway_fault()
{
    QFETCH(QByteArray, fault);
    auto meter = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    std::atomic<int> readings{0};
    const Script to_meter = gateway_to(meter);
    FakeServer server(false, [&](const QByteArray &m, int connection) {
        const QByteArray pdu = body_of(m);
        // Picks out command 3 in a long frame (delimiter 0x82), so that the requests that find the
        // meter are not counted. The length is tested before byte 6 is read, and byte_of is not
        // needed because of the casts.
        const bool reading = id_of(m) == 3 && pdu.size() > 6 && quint8(pdu[0]) == 0x82 && quint8(pdu[6]) == 3;
        // The count starts at 0, so the second reading meets the fault and the others go to the
        // meter.
        if (reading && readings++ == 1) {
            QByteArray faulty = fault;
            // The fault must carry the number of the request it answers; with another one it would
            // be dropped as a late response, and the link would go on waiting.
            faulty[4] = char(sequence_of(m) >> 8);
            faulty[5] = char(sequence_of(m) & 0xFF);
            return Reaction{{faulty}};
        }
        return to_meter(m, connection);
    });
    ConsoleRecorder console;
    MonitorRequest request;
    request.port = server.port_text();
    request.plan.count = 4;
    const HeadlessOutcome outcome = headless_monitor(request, open_link, [](const std::function<void()> &) {});

    // Every sample answered: the one that met the fault was asked again.
    QVERIFY2(outcome.exit_code == EXIT_DONE, qPrintable(outcome.reason));
    // Four samples and one repeat of the second make five. The last message on connection 1 shows
    // that one new session was enough for the rest.
    QCOMPARE(readings.load(), 5);
    QCOMPARE(server.received().last().first, 1);
}

void TestHartIpLink::connection_refused()
{
    // A free port is found by listening on it for a moment. When the inner block ends the server
    // is closed, and a connection to that number is refused at once instead of timing out.
    quint16 closed_port = 0;
    {
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        closed_port = listening.serverPort();
    }
    const QString port = QStringLiteral("hartip://127.0.0.1:%1").arg(closed_port);
    QCOMPARE(failure_of([&] { open_link(port); }),
             QStringLiteral("Шлюз HART-IP 127.0.0.1:%1 отказал в соединении: на этом порту нет сервера HART-IP")
                 .arg(closed_port));
}

void TestHartIpLink::host_not_found()
{
    // The top-level name .invalid is reserved and does not resolve, so the result does not depend
    // on the network the test runs in.
    QCOMPARE(failure_of([] { open_link(QStringLiteral("hartip://tarvolen-gateway.invalid")); }),
             QStringLiteral("Узел «tarvolen-gateway.invalid» не найден: имя не известно службе имён (DNS) или сеть "
                            "недоступна"));
}

void TestHartIpLink::lost_session_opened_again_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<hart::Repeat>("repeat");      // as the meter family's rule classes the command
    QTest::addColumn<bool>("closed_by_server");   // else the connection drops
    // True where the request may go out twice: for the classes Read and Write, and for Once only
    // if the server said that the session was closed.
    QTest::addColumn<bool>("repeated");

    QTest::newRow("a read, dropped") << 3 << hart::Repeat::Read << false << true;
    QTest::newRow("a write, dropped") << 35 << hart::Repeat::Write << false << true;
    // Device-specific commands mean what the family says: reads and a
    // setting of one family, repeated as such.
    QTest::newRow("device-specific read, dropped") << 128 << hart::Repeat::Read << false << true;
    QTest::newRow("device-specific setting, dropped") << 132 << hart::Repeat::Write << false << true;
    QTest::newRow("device-specific sent once, dropped") << 140 << hart::Repeat::Once << false << false;
    // It may have reached the meter: a second trim would add to the first.
    QTest::newRow("a trim, dropped") << 45 << hart::Repeat::Once << false << false;
    // The server says the request went nowhere.
    QTest::newRow("a trim, session closed") << 45 << hart::Repeat::Once << true << true;
}

// The connection drops under the first request, or the server answers it
// that the session is closed: a new connection, a new session, the same
// request again and its reply; unless the request may have reached the
// meter and the transaction's class says it is sent once. The transaction
// goes through the port session, as the drivers' do.
void TestHartIpLink::lost_session_opened_again()
{
    QFETCH(int, command);
    QFETCH(hart::Repeat, repeat);
    QFETCH(bool, closed_by_server);
    QFETCH(bool, repeated);
    FakeServer server(false, [&](const QByteArray &m, int connection) {
        if (id_of(m) == 3 && connection == 0)
            return closed_by_server ? Reaction{{message(3, 3, 0, sequence_of(m), QByteArray(1, '\0'))}, true}
                                    : Reaction{{}, true};
        return gateway(m);
    });
    auto session = PortSession::open(server.port_text(), open_link);
    ConsoleRecorder console;
    const QByteArray request = hart::long_frame(ADDRESS, quint8(command), {});
    LinkReply reply;
    // transact is given the repeat class with the request and passes it on to the link, so the
    // test covers the path from the meter family's rule down to the reconnect.
    const QString failure =
        failure_of([&] { reply = hart::transact(*session->link(), {request, repeat}, nullptr, nullptr); });

    const auto received = server.received();
    // Repeated: initiate, request, initiate, request. Not repeated: the second request is missing,
    // yet the third message is still an initiate on connection 1, so the link reconnects even when
    // it will not send again.
    QCOMPARE(received.size(), repeated ? 4 : 3);
    QCOMPARE(received[2].first, 1);
    QCOMPARE(id_of(received[2].second), quint8(0));
    QCOMPARE(console.warnings().size(), 1);
    if (!repeated) {
        QCOMPARE(failure, QStringLiteral("Соединение с шлюзом HART-IP 127.0.0.1:%1 разорвано, когда запрос мог уже "
                                         "уйти к прибору; команда %2 не повторена: второе выполнение могло бы "
                                         "изменить прибор ещё раз")
                              .arg(server.port())
                              .arg(command));
        // The new session serves the next request.
        QCOMPARE(transaction(*session->link()).parsed.status, hart::ReplyStatus::Ok);
        session->close();
        return;
    }
    session->close();
    QCOMPARE(failure, QString());
    QCOMPARE(reply.parsed.status, hart::ReplyStatus::Ok);
    QCOMPARE(received[3].first, 1);
    // The bodies are compared and not the whole messages, since the header belongs to the session.
    // The meter must get the same PDU both times.
    QCOMPARE(body_of(received[3].second), body_of(received[1].second));
}

void TestHartIpLink::second_drop_fails()
{
    FakeServer server(false, [](const QByteArray &m, int) {
        // Every request ends its connection, the repeated one too. The record then holds two
        // initiates and two requests: there is no third attempt.
        if (id_of(m) == 3)
            return Reaction{{}, true};
        return gateway(m);
    });
    auto link = link_to(server);
    ConsoleRecorder console;
    QCOMPARE(failure_of([&] { transaction(*link); }),
             QStringLiteral("Соединение с шлюзом HART-IP 127.0.0.1:%1 разорвано снова, после нового подключения; "
                            "запрос не выполнен")
                 .arg(server.port()));
    QCOMPARE(server.received().size(), 4);
}

void TestHartIpLink::unreadable_stream_reconnected_data()
{
    QTest::addColumn<QByteArray>("bad");   // sent before the right response, on the first connection only
    QTest::addColumn<bool>("then_answered"); // the right response follows on that connection
    QTest::addColumn<QString>("why");

    QTest::newRow("byte count beyond any message") << QByteArray::fromHex("010103000000ffff") + QByteArray(40, 'x')
                                                   << true << "длина сообщения 65535 байт больше любого сообщения "
                                                              "HART-IP (до 531 байт)";
    // 0x0214 is 532, one more than the largest message of 531 bytes, so this row pins the limit
    // itself; the row before is far beyond it.
    QTest::newRow("byte count just past the largest") << QByteArray::fromHex("0101030000000214") << true
                                                      << "длина сообщения 532 байт больше любого сообщения HART-IP "
                                                         "(до 531 байт)";
    // The count 0x0a = 10 matches the 8 header bytes and 2 body bytes, so only the type 7 is
    // wrong. In the next row only the version is.
    QTest::newRow("unknown message type") << QByteArray::fromHex("010703000000000a0000") << true
                                          << "неизвестный тип сообщения 7";
    QTest::newRow("another version") << QByteArray::fromHex("0301030000000008") << true
                                     << "версия протокола 3, ожидалась 1";
    // The header promises 0x28 = 40 bytes and 8 + 4 = 12 arrive. The 2000 ms in the text are the
    // reply time-out of quick_timeouts.
    QTest::newRow("message stops half-way") << QByteArray::fromHex("0101030000000028") + QByteArray(4, 'x') << false
                                            << "начал сообщение и не закончил его за 2000 мс (пришло 12 байт)";
}

// A gateway's garbled header, or a message that stops half-way, leaves the
// stream unreadable: the link drops the connection, says why, opens a new
// session and asks again, and the request is answered there.
void TestHartIpLink::unreadable_stream_reconnected()
{
    QFETCH(QByteArray, bad);
    QFETCH(bool, then_answered);
    QFETCH(QString, why);
    FakeServer server(false, [&](const QByteArray &m, int connection) {
        Reaction reaction = gateway(m, QByteArray::fromHex("2a"));
        if (id_of(m) == 3 && connection == 0) {
            // The half message must stay the last thing sent. The right response of 20 bytes would
            // be read as its continuation, and the warning would count 32 bytes and not 12.
            if (!then_answered)
                reaction.send.clear();
            reaction.send.prepend(bad);
        }
        return reaction;
    });
    auto link = link_to(server);
    ConsoleRecorder console;
    const LinkReply reply = transaction(*link);

    QCOMPARE(reply.parsed.status, hart::ReplyStatus::Ok);
    QCOMPARE(reply.parsed.data, QByteArray::fromHex("2a"));
    const auto received = server.received();
    QCOMPARE(received.size(), 4);
    QCOMPARE(received[2].first, 1);
    QCOMPARE(id_of(received[2].second), quint8(0));
    // A good response may stand right behind the garbled one on connection 0, but where messages
    // begin is no longer certain there. The answer has to come from the request repeated on
    // connection 1.
    QCOMPARE(received[3].first, 1);
    QCOMPARE(body_of(received[3].second), body_of(received[1].second));
    QCOMPARE(console.warnings().size(), 1);
    QVERIFY2(console.warnings().first().contains(why), qPrintable(console.warnings().first()));
    QVERIFY2(console.warnings().first().endsWith("сессия открывается заново, запрос будет повторён"),
             qPrintable(console.warnings().first()));
    // The new session serves the next request as well.
    QCOMPARE(transaction(*link).parsed.status, hart::ReplyStatus::Ok);
}

void TestHartIpLink::lost_udp_initiate_repeated_data()
{
    // At least 1 in every row, so a first warning always exists for the test to compare.
    QTest::addColumn<int>("lost");            // initiates that get no response
    QTest::addColumn<int>("repeat_status");   // the response's status to the first initiate answered
    QTest::addColumn<QString>("failure");     // empty: the session opens

    QTest::newRow("the request lost") << 1 << 0 << QString();
    // The first initiate opened the session; its response was lost.
    QTest::newRow("the response lost") << 1 << 16 << QString();
    QTest::newRow("two lost") << 2 << 0 << QString();
    QTest::newRow("every one lost") << 3 << 0
                                    << "Шлюз HART-IP 127.0.0.1:%1 не ответил на открытие сессии за 300 мс ни на одну "
                                       "из 3 попыток";
}

// A datagram lost at the start: the session initiate is sent again, as far
// as the retry limits go, and the request then answered.
void TestHartIpLink::lost_udp_initiate_repeated()
{
    QFETCH(int, lost);
    QFETCH(int, repeat_status);
    QFETCH(QString, failure);
    std::atomic<int> initiates{0};
    FakeServer server(true, [&](const QByteArray &m, int) {
        if (id_of(m) != 0)
            return gateway(m);
        // With two lost, initiates 0 and 1 get nothing and number 2 is answered. The counter is
        // atomic because the server's thread raises it and the test's thread reads it.
        const int number = initiates++;
        if (number < lost)
            return Reaction{};
        return Reaction{{message(1, 0, quint8(number > 0 ? repeat_status : 0), sequence_of(m), body_of(m))}};
    });
    HartIpTimeouts timeouts = quick_timeouts();
    // Each lost initiate costs this whole time, about 900 ms for three. It is also the 300 ms in
    // the expected texts.
    timeouts.connect_us = 300'000;
    ConsoleRecorder console;
    std::unique_ptr<HartIpLink> link;
    const QString said = failure_of([&] {
        link = std::make_unique<HartIpLink>(parse_hartip_address(server.port_text()), timeouts);
    });
    const auto received = server.received();
    // One more than were lost, up to three tries: 2, 3 and 3 for the rows with 1, 2 and 3 lost.
    QCOMPARE(initiates.load(), std::min(lost + 1, 3));
    // A warning announces a repeat, so there are two at most; the third loss is reported by the
    // error instead.
    QCOMPARE(console.warnings().size(), std::min(lost, 2));
    QCOMPARE(console.warnings().first(),
             QStringLiteral("[WARNING] Шлюз HART-IP 127.0.0.1:%1 не ответил на открытие сессии за 300 мс; повтор 1 из 2")
                 .arg(server.port()));
    if (!failure.isEmpty()) {
        QCOMPARE(said, failure.arg(server.port()));
        return;
    }
    QCOMPARE(said, QString());
    QCOMPARE(transaction(*link).parsed.status, hart::ReplyStatus::Ok);
}

void TestHartIpLink::secure_session_not_secured_data()
{
    QTest::addColumn<int>("gateway");   // -1: answers in version 1; else what a SecureGateway does after it
    QTest::addColumn<QString>("failure");
    QTest::newRow("answers in version 1")
        << -1 << "Шлюз HART-IP 127.0.0.1:%1 работает только по HART-IP версии 1, без защиты; защищённая сессия "
                 "(версия 2) не открыта";
    QTest::newRow("handshake never answered")
        << int(SecureGateway::Silence)
        << "Шлюз HART-IP 127.0.0.1:%1 не завершил защищённое соединение (TLS) за 2000 мс";
    QTest::newRow("certificates only")
        << int(SecureGateway::Certificates)
        << "Шлюз HART-IP 127.0.0.1:%1 требует сертификат, а не ключ (PSK): такое защищённое соединение программа не "
           "устанавливает";
    QTest::newRow("closed after the initiate")
        << int(SecureGateway::Close)
        << "Шлюз HART-IP 127.0.0.1:%1 прервал защищённое соединение (TLS), не спросив ключа";
}

// A secure session that the gateway does not secure is refused with one
// line, and nothing goes in the clear after the initiate.
void TestHartIpLink::secure_session_not_secured()
{
    // This local int hides the helper function of the same name, which is why the script below
    // builds its answer with message().
    QFETCH(int, gateway);
    QFETCH(QString, failure);
    std::unique_ptr<FakeServer> fake;
    std::unique_ptr<SecureGateway> secure;
    quint16 port = 0;
    // Just one of the two servers is made. The fake one answers the version 2 initiate with a
    // version 1 response of status 0, which must not be taken for an open session.
    if (gateway >= 0) {
        secure = std::make_unique<SecureGateway>(SecureGateway::Then(gateway));
        port = secure->port();
    } else {
        fake = std::make_unique<FakeServer>(
            false, [](const QByteArray &m, int) { return Reaction{{message(1, 0, 0, sequence_of(m), body_of(m))}}; });
        port = fake->port();
    }
    const HartIpKey key{"gw1", QByteArray::fromHex("00112233445566778899aabbccddeeff")};
    const QString said = failure_of([&] {
        HartIpLink(parse_hartip_address(QStringLiteral("hartips://127.0.0.1:%1").arg(port)), quick_timeouts(), {},
                   key);
    });
    QCOMPARE(said, failure.arg(port));
    // Only the fake server keeps a record. It holds the version 2 initiate and nothing after it:
    // the link did not try again in version 1, nor send a request in the clear.
    if (fake) {
        const auto received = fake->received();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].second.left(3).toHex(' '), QByteArray("02 00 00"));
    }
}

// Opened by the program's opener on the port session's own thread, as the
// window and the headless commands open a port.
void TestHartIpLink::through_the_port_session()
{
    FakeServer server(false, [](const QByteArray &m, int) { return gateway(m, QByteArray::fromHex("0c")); });
    auto session = PortSession::open(server.port_text(), open_link);
    const LinkReply reply = transaction(*session->link());
    session->close();
    QCOMPARE(reply.parsed.data, QByteArray::fromHex("0c"));
    // Closing does not wait: the link closes on the session's thread.
    QTRY_COMPARE(server.received().size(), 3);
    QCOMPARE(id_of(server.received().last().second), quint8(1));
}

// The address typed into the window's port box, «Подключить»: the meter
// behind the gateway is found and listed.
void TestHartIpLink::window_connects_through_a_gateway()
{
    auto meter = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
    FakeServer server(false, gateway_to(meter));
    WindowFixture f({QStringLiteral("/dev/ttyS0")});
    QLineEdit *entry = f.window->port_row->com_selector->lineEdit();
    // The box may already show the serial port given to the fixture; without clearing it the typed
    // address would be added to that text.
    entry->clear();
    QTest::keyClicks(entry, server.port_text());
    f.window->port_row->connect_btn->click();
    // The click only starts the connecting. QTRY_VERIFY lets events run until it is over, and the
    // device list is looked at after that.
    QTRY_VERIFY(!f.window->connecting());

    QCOMPARE(f.window->devices.size(), std::size_t(1));
    QCOMPARE(f.window->port_row->device_selector->currentText(),
             QStringLiteral("Сорвел-А FT-101 · ID 01E240 · адрес 0 · ") + server.port_text());
    // Requests reached the simulated meter itself, and the first message to the server was a
    // session initiate, so the listed device came through the gateway.
    QVERIFY(!meter->requests().isEmpty());
    QCOMPARE(id_of(server.received().first().second), quint8(0));
}

void TestHartIpLink::port_texts_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("udp");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("number");

    // Without a port the number is 5094, for the clear and the secure schemes alike. IPv6 hosts
    // are expected without the brackets they are typed in.
    QTest::newRow("TCP, default port") << "hartip://10.0.0.5" << false << false << "10.0.0.5" << 5094;
    QTest::newRow("UDP with a port") << "hartip+udp://gw-3.plant.local:20004" << true << false << "gw-3.plant.local"
                                     << 20004;
    QTest::newRow("IPv6 with a port") << "hartip://[fe80::1]:6000" << false << false << "fe80::1" << 6000;
    QTest::newRow("IPv6, default port") << "hartip+udp://[::1]" << true << false << "::1" << 5094;
    QTest::newRow("highest port") << "hartip://gateway:65535" << false << false << "gateway" << 65535;
    QTest::newRow("TLS, default port") << "hartips://10.0.0.5" << false << true << "10.0.0.5" << 5094;
    QTest::newRow("DTLS with a port") << "hartips+udp://gw:20004" << true << true << "gw" << 20004;
    QTest::newRow("DTLS, IPv6") << "hartips+udp://[::1]" << true << true << "::1" << 5094;
}

void TestHartIpLink::port_texts()
{
    QFETCH(QString, port);
    QFETCH(bool, udp);
    QFETCH(bool, secure);
    QFETCH(QString, host);
    QFETCH(int, number);
    QVERIFY(is_network_port(port));
    const HartIpAddress address = parse_hartip_address(port);
    QCOMPARE(address.udp, udp);
    QCOMPARE(address.secure, secure);
    QCOMPARE(address.host, host);
    QCOMPARE(int(address.port), number);
    // Serial names must not be taken for network ports on either platform, or they would be given
    // to the address parser.
    QVERIFY(!is_network_port(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(!is_network_port(QStringLiteral("COM3")));
}

void TestHartIpLink::bad_port_texts_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("why");

    const QString port_range = "порт должен быть числом от 1 до 65535";
    const QString host_form = "узел должен быть именем или адресом IPv4 (адрес IPv6 пишется в скобках)";
    QTest::newRow("no host") << "hartip://" << "не указан узел";
    QTest::newRow("no host, a port") << "hartip://:5094" << "не указан узел";
    QTest::newRow("port 0") << "hartip://gw:0" << port_range;
    QTest::newRow("port too high") << "hartip://gw:65536" << port_range;
    QTest::newRow("port not a number") << "hartip://gw:50x4" << port_range;
    // The number would be 5094 here and in the row with leading zeros, but neither spelling is
    // accepted: a sign is not a digit, and nine digits are too many.
    QTest::newRow("port with a sign") << "hartip://gw:+5094" << port_range;
    QTest::newRow("empty port") << "hartip+udp://gw:" << port_range;
    QTest::newRow("long port") << "hartip://gw:000005094" << port_range;
    QTest::newRow("a path") << "hartip://gw/meter" << host_form;
    QTest::newRow("a space") << "hartip://g w" << host_form;
    QTest::newRow("empty label") << "hartip://gw..plant" << host_form;
    QTest::newRow("hyphen first") << "hartip://-gw" << host_form;
    // Outside brackets a colon starts the port, so the rest of the IPv6 address is taken for a
    // port number and the complaint is about that.
    QTest::newRow("IPv6 without brackets") << "hartip://fe80::1" << port_range;
    QTest::newRow("unclosed bracket") << "hartip://[::1" << "нет закрывающей скобки «]» после адреса IPv6";
    QTest::newRow("not IPv6 in brackets") << "hartip://[10.0.0.1]" << "в скобках должен стоять адрес IPv6";
    QTest::newRow("after the brackets") << "hartip://[::1]5094" << "после адреса ожидается «:ПОРТ»";
    const QString schemes = ", ожидается hartip, hartip+udp, hartips или hartips+udp";
    QTest::newRow("another scheme") << "hartip+tcp://gw" << "неизвестная схема «hartip+tcp»" + schemes;
    QTest::newRow("upper case scheme") << "HARTIP://gw" << "неизвестная схема «HARTIP»" + schemes;
    QTest::newRow("secure, another transport") << "hartips+tcp://gw" << "неизвестная схема «hartips+tcp»" + schemes;
    QTest::newRow("secure twice") << "hartipss://gw" << "неизвестная схема «hartipss»" + schemes;
    QTest::newRow("plus alone") << "hartip+://gw" << "неизвестная схема «hartip+»" + schemes;
}

void TestHartIpLink::bad_port_texts()
{
    QFETCH(QString, port);
    QFETCH(QString, why);
    // A malformed address still counts as a network port. That way open_link reports what is wrong
    // with the address and does not try to open the text as a serial device.
    QVERIFY(is_network_port(port));
    QCOMPARE(failure_of([&] { open_link(port); }), QStringLiteral("Неверный адрес HART-IP «%1»: %2").arg(port, why));
}

void TestHartIpLink::settings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");   // empty: not set
    QTest::addColumn<int>("connect_ms");
    QTest::addColumn<int>("reply_ms");
    QTest::addColumn<int>("inactivity_ms");
    QTest::addColumn<QString>("warning");

    // The defaults are 5000, 3000 and 60000 ms. Each row sets one key, and the other two values
    // must stay as they are here.
    QTest::newRow("not set") << "link/hartip_reply_timeout_ms" << "" << 5000 << 3000 << 60000 << "";
    QTest::newRow("connect time-out") << "link/hartip_connect_timeout_ms" << "800" << 800 << 3000 << 60000 << "";
    QTest::newRow("reply time-out") << "link/hartip_reply_timeout_ms" << "10000" << 5000 << 10000 << 60000 << "";
    QTest::newRow("inactivity, an hour") << "link/hartip_inactivity_ms" << "3600000" << 5000 << 3000 << 3600000 << "";
    // 99 is one below the lowest value of 100, as 999 is one below 1000 for the inactivity timer.
    // A refused value is replaced by the default, not moved to the nearest limit.
    QTest::newRow("reply time-out too short") << "link/hartip_reply_timeout_ms" << "99" << 5000 << 3000 << 60000
        << "[WARNING] Настройка link/hartip_reply_timeout_ms = «99» не принята (нужно целое число мс от 100 до 60000); "
           "действует 3000 мс";
    QTest::newRow("inactivity too short") << "link/hartip_inactivity_ms" << "999" << 5000 << 3000 << 60000
        << "[WARNING] Настройка link/hartip_inactivity_ms = «999» не принята (нужно целое число мс от 1000 до "
           "3600000); действует 60000 мс";
    QTest::newRow("connect time-out not a number") << "link/hartip_connect_timeout_ms" << "soon" << 5000 << 3000
        << 60000
        << "[WARNING] Настройка link/hartip_connect_timeout_ms = «soon» не принята (нужно целое число мс от 100 до "
           "60000); действует 5000 мс";
}

void TestHartIpLink::settings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, connect_ms);
    QFETCH(int, reply_ms);
    QFETCH(int, inactivity_ms);
    QFETCH(QString, warning);
    const SettingsFile file(key, value);
    ConsoleRecorder console;

    const HartIpTimeouts timeouts = hartip_timeouts(file.settings);
    // The settings are in milliseconds and the time-outs in microseconds. The product is taken in
    // 64 bits: 3600000 * 1000 is 3.6 billion, more than a 32-bit int can hold.
    QCOMPARE(timeouts.connect_us, qint64(connect_ms) * 1000);
    QCOMPARE(timeouts.reply_us, qint64(reply_ms) * 1000);
    QCOMPARE(timeouts.inactivity_us, qint64(inactivity_ms) * 1000);
    // The whole console output is compared, so an accepted or unset value must print nothing, and
    // a refused one exactly one line.
    QCOMPARE(console.lines, warning.isEmpty() ? QStringList() : QStringList{warning});
}

// Supplies main() with an application object, which the window test needs. The .moc file is
// included at the end because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestHartIpLink)
#include "test_hartip_link.moc"
