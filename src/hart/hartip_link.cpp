/*
 * Carries HART requests through a gateway, one at a time, inside a HART-IP session. write_all
 * makes sure of a session and sends the frame without preambles; read_reply waits in await for the
 * message with the same sequence number and parses its body. Keep-alives go out from a timer or
 * before a request. After a lost connection reopen_after opens a new session and decides whether
 * the request is sent again. awaited_ holds the sequence number of the unanswered request, if
 * there is one.
 */
#include "hart/hartip_link.h"

#include "hart/hart_frame.h"
#include "hart/hartip_security.h"
#include "hart/hartip_transport.h"
#include "utils/console.h"

#include <QThread>
#include <algorithm>
#include <QTimer>

namespace {

using hartip::Message;
using hartip::MessageId;
using hartip::MessageType;

constexpr quint8 SESSION_SET_TO_NEAREST = 8; // a warning: the server chose its own timer
constexpr quint8 VERSION_NOT_SUPPORTED = 14;
constexpr quint8 SESSION_ALREADY_OPEN = 16;
constexpr quint8 PDU_PREAMBLE = 0xFF;

// Why a server refused a session initiate or NAKed a message, by the status
// it gave.
QString hartip_status_words(quint8 status)
{
    switch (status) {
    case 2:
        return QStringLiteral("неверный тип ведущего устройства");
    case 5:
        return QStringLiteral("слишком мало байт данных");
    case VERSION_NOT_SUPPORTED:
        return QStringLiteral("версия протокола HART-IP не поддерживается");
    case 15:
        return QStringLiteral("заняты все сессии сервера");
    case SESSION_ALREADY_OPEN:
        return QStringLiteral("сессия уже открыта");
    default:
        return QStringLiteral("статус %1").arg(status);
    }
}

// The error code in the body of an error message.
constexpr quint8 ERROR_SESSION_CLOSED = 0;

QString hartip_error_words(const QByteArray &body)
{
    if (body.size() != 1)
        return QStringLiteral("ошибка без кода");
    switch (quint8(body[0])) {
    case ERROR_SESSION_CLOSED:
        return QStringLiteral("сессия закрыта");
    case 1:
        return QStringLiteral("сессия основного ведущего устройства недоступна");
    case 2:
        return QStringLiteral("служба недоступна");
    default:
        return QStringLiteral("код ошибки %1").arg(quint8(body[0]));
    }
}

QByteArray hartip_initiate_body(qint64 inactivity_us)
{
    // The time goes out in milliseconds, high byte first: 60 seconds are 60000, or 00 00 EA 60
    // after the master type.
    const quint32 ms = quint32(inactivity_us / 1000);
    QByteArray body;
    body.append(char(hartip::PRIMARY_MASTER));
    for (int shift = 24; shift >= 0; shift -= 8)
        body.append(char(ms >> shift & 0xFF));
    return body;
}

// The frame from its delimiter on: a PDU carries no preambles.
QByteArray pdu_of_frame(const QByteArray &frame)
{
    int start = 0;
    while (start < frame.size() && quint8(frame[start]) == PDU_PREAMBLE)
        ++start;
    return frame.mid(start);
}

LinkError hartip_failure(const QString &text)
{
    return LinkError(text.toStdString());
}

// The server answered a request with "session closed": it took the request
// nowhere, and a new session may be opened.
class SessionClosedByServer : public ConnectionLost {
public:
    using ConnectionLost::ConnectionLost;
};

} // namespace

HartIpLink::HartIpLink(const HartIpAddress &address, HartIpTimeouts timeouts, hart::RetryLimits limits,
                       const std::optional<HartIpKey> &key) :
    HartIpLink(address, timeouts, limits, make_hartip_transport(address, key, limits.retries))
{
}

HartIpLink::HartIpLink(const HartIpAddress &address, HartIpTimeouts timeouts, hart::RetryLimits limits,
                       std::unique_ptr<HartIpTransport> transport) :
    address_(address), version_(address.secure ? hartip::SECURE_VERSION : hartip::VERSION), timeouts_(timeouts),
    limits_(limits), transport_(std::move(transport)),
    idle_timer_(std::make_unique<QTimer>())
{
    clock_.start();
    idle_timer_->setSingleShot(true);
    // The timer fires when the thread's event loop runs. No exception may pass from here into Qt,
    // and keep_alive throws when a new session cannot be opened; ensure_session then tries again
    // at the next request.
    QObject::connect(idle_timer_.get(), &QTimer::timeout, [this] {
        try {
            keep_alive();
        } catch (const LinkError &e) {
            console_print(
                QStringLiteral("[WARNING] Сессия HART-IP не поддержана: %1; следующий запрос откроет её заново")
                    .arg(QString::fromUtf8(e.what())));
            drop_session();
        }
    });
    open_session();
}

HartIpLink::~HartIpLink()
{
    close();
}

quint16 HartIpLink::send(MessageId id, const QByteArray &body)
{
    // The number is used up even when the send fails. last_sent_us_ moves after a send that went
    // through, so a failed one does not count as activity.
    const quint16 sequence = next_sequence_++;
    transport_->send(hartip::encode(MessageType::Request, id, sequence, body, 0, version_));
    last_sent_us_ = now_us();
    restart_idle_timer();
    return sequence;
}

void HartIpLink::restart_idle_timer()
{
    // Half the allowed time leaves room for a keep-alive and its answer: 60 seconds arm the timer
    // for 30000 ms. The least value is 1 ms, as 0 would fire as soon as events are handled.
    if (session_open_)
        idle_timer_->start(int(std::max<qint64>(1, timeouts_.inactivity_us / 2 / 1000)));
}

void HartIpLink::open_session()
{
    transport_->connect(timeouts_.connect_us);
    // Set before the server agrees, so that send arms the timer; a LinkError from here on clears
    // it again through drop_session.
    session_open_ = true;
    try {
        // A datagram may be lost either way, so over UDP the initiate is
        // repeated as a request is; a TCP connection loses nothing.
        const int tries = address_.udp ? 1 + limits_.retries : 1;
        std::optional<Message> reply;
        int tried = 0;
        while (!reply && tried < tries) {
            if (tried > 0)
                console_print(QStringLiteral("[WARNING] Шлюз HART-IP %1 не ответил на открытие сессии за %2 мс; "
                                             "повтор %3 из %4")
                                  .arg(address_.text())
                                  .arg(timeouts_.connect_us / 1000)
                                  .arg(tried)
                                  .arg(tries - 1));
            ++tried;
            // A repeat has its own sequence number, so a late answer to an earlier try is dropped
            // by await. Over UDP three retries make four tries, with connect_us for each.
            const quint16 sequence = send(MessageId::SessionInitiate, hartip_initiate_body(timeouts_.inactivity_us));
            reply = await(sequence, now_us() + timeouts_.connect_us);
        }
        if (!reply)
            throw hartip_failure(QStringLiteral("Шлюз HART-IP %1 не ответил на открытие сессии за %2 мс%3")
                                     .arg(address_.text())
                                     .arg(timeouts_.connect_us / 1000)
                                     .arg(tries > 1 ? QStringLiteral(" ни на одну из %1 попыток").arg(tries)
                                                    : QString()));
        const auto &header = reply->header;
        // A secure session is version 2 or none at all.
        if (version_ == hartip::SECURE_VERSION
            && (header.version < hartip::SECURE_VERSION || header.status == VERSION_NOT_SUPPORTED))
            throw hartip_failure(version_1_only(address_));
        // A repeated initiate finds open the session the first one opened,
        // its response lost: the server keeps it for this socket.
        const bool opened_before = tried > 1 && header.type == quint8(MessageType::Response)
                                   && header.status == SESSION_ALREADY_OPEN;
        const bool refused = header.type == quint8(MessageType::Error) || header.type == quint8(MessageType::Nak)
                             || (header.status != 0 && header.status != SESSION_SET_TO_NEAREST && !opened_before);
        if (refused)
            throw hartip_failure(QStringLiteral("Шлюз HART-IP %1 отказал в сессии: %2")
                                     .arg(address_.text(), header.type == quint8(MessageType::Error)
                                                               ? hartip_error_words(reply->body)
                                                               : hartip_status_words(header.status)));
        // The server may have set another timer than asked for; a longer one
        // is not waited out.
        if (reply->body.size() == 5) {
            // The first body byte is skipped and the other four are milliseconds: 00 00 75 30 is
            // 30000, which cuts an asked 60 seconds to 30. The shorter time stays in timeouts_, so
            // later sessions ask for it; 0 is ignored.
            quint32 ms = 0;
            for (int i = 1; i < 5; ++i)
                ms = ms << 8 | quint8(reply->body[i]);
            if (ms > 0)
                timeouts_.inactivity_us = std::min(timeouts_.inactivity_us, qint64(ms) * 1000);
        }
        transport_->begin_security(timeouts_.connect_us);
        // send armed the timer with the time asked for; it starts over in case the server's is
        // shorter.
        restart_idle_timer();
    } catch (const LinkError &) {
        drop_session();
        throw;
    }
}

// Forgets the session without a word to the server: the connection is gone,
// or the server has closed the session already.
void HartIpLink::drop_session()
{
    // request_ and request_pdu_ are kept, since reopen_after sends the same request again. The
    // timer is stopped so that it starts no keep-alive on the closed connection.
    session_open_ = false;
    awaited_.reset();
    idle_timer_->stop();
    transport_->disconnect();
}

void HartIpLink::reopen_after(const ConnectionLost &lost, bool maybe_delivered)
{
    drop_session();
    // One new connection is allowed per request; write_all clears the flag. Without the limit a
    // gateway that drops the connection at each request would keep read_reply looping.
    if (reconnected_)
        throw hartip_failure(QStringLiteral("%1 снова, после нового подключения; запрос не выполнен")
                                 .arg(QString::fromUtf8(lost.what())));
    reconnected_ = true;
    // A request the gateway may have passed on is sent again only when
    // taking it twice is the same as taking it once, as the transaction's
    // rule says of a reply that did not come.
    const bool repeat = !maybe_delivered || repeat_ != hart::Repeat::Once;
    console_print(
        QStringLiteral("[WARNING] %1; сессия открывается заново%2")
            .arg(QString::fromUtf8(lost.what()), repeat ? QStringLiteral(", запрос будет повторён") : QString()));
    // The session is opened even when the request is not repeated, so the next request finds one.
    // A request marked Once whose reply was lost then ends in the error below, while one that was
    // not delivered is sent again.
    open_session();
    if (!repeat)
        throw hartip_failure(QStringLiteral("%1, когда запрос мог уже уйти к прибору; команда %2 не повторена: "
                                            "второе выполнение могло бы изменить прибор ещё раз")
                                 .arg(QString::fromUtf8(lost.what()))
                                 .arg(hart::request_command(request_).value_or(0)));
    // This runs inside a catch block of the caller, so a failure here is not caught by the clauses
    // beside it and leaves write_all or read_reply.
    send_request();
}

void HartIpLink::ensure_session()
{
    // With 60 seconds allowed, nothing is done after 10, a keep-alive goes first after 31, and
    // after 61 the session is taken as expired and a new one opened. The check is needed beside
    // the timer, which does not fire while no events are handled.
    const qint64 idle = now_us() - last_sent_us_;
    if (session_open_ && idle >= timeouts_.inactivity_us)
        drop_session();
    if (!session_open_)
        open_session();
    else if (idle >= timeouts_.inactivity_us / 2)
        keep_alive();
}

void HartIpLink::keep_alive()
{
    if (session_open_) {
        try {
            const quint16 sequence = send(MessageId::KeepAlive, {});
            const auto reply = await(sequence, now_us() + timeouts_.reply_us);
            if (reply) {
                // Throws for an error or a NAK, which the catch below turns into a new session, as
                // it does a lost connection.
                accepted(*reply);
                return;
            }
            console_print(QStringLiteral("[WARNING] Шлюз HART-IP %1 не ответил на поддержание сессии за %2 мс; "
                                         "сессия открывается заново")
                              .arg(address_.text())
                              .arg(timeouts_.reply_us / 1000));
        } catch (const LinkError &e) {
            console_print(
                QStringLiteral("[WARNING] %1; сессия HART-IP открывается заново").arg(QString::fromUtf8(e.what())));
        }
        drop_session();
    }
    open_session();
}

void HartIpLink::send_request()
{
    awaited_ = send(MessageId::TokenPassingPdu, request_pdu_);
    request_sent_us_ = now_us();
}

void HartIpLink::write_all(const QByteArray &bytes)
{
    request_ = bytes;
    request_pdu_ = pdu_of_frame(bytes);
    // The state of the previous request is cleared before anything is sent, so the new one has its
    // own right to a reconnection and no old number is waited for.
    reconnected_ = false;
    awaited_.reset();
    ensure_session();
    try {
        send_request();
    } catch (const ConnectionLost &lost) {
        reopen_after(lost, false);
    }
}

LinkReply HartIpLink::read_reply(int)
{
    // reopen_after sends the request again and sets awaited_, so the loop then waits for the new
    // number. The byte limit is not used, as a message says its own length.
    while (awaited_) {
        try {
            const auto reply = await(awaited_, request_sent_us_ + timeouts_.reply_us);
            // Half a message at the time-out is not silence: its rest would still stand before the
            // next message in the stream.
            if (!reply && transport_->buffered() > 0)
                throw ConnectionLost(QStringLiteral("Шлюз HART-IP %1 начал сообщение и не закончил его за %2 мс "
                                                    "(пришло %3 байт)")
                                         .arg(address_.text())
                                         .arg(timeouts_.reply_us / 1000)
                                         .arg(transport_->buffered())
                                         .toStdString());
            // awaited_ stays set on a time-out, which tells settle() that a reply is outstanding.
            if (!reply)
                return {};
            awaited_.reset();
            if (reply->header.type == quint8(MessageType::Nak)) {
                // The gateway did not take the request: it is unanswered, and
                // the next one starts on a session of its own.
                console_print(QStringLiteral("[WARNING] Шлюз HART-IP %1 не принял запрос (NAK): %2; сессия "
                                             "откроется заново со следующим запросом")
                                  .arg(address_.text(), hartip_status_words(reply->header.status)));
                drop_session();
                return {};
            }
            const Message response = accepted(*reply);
            // A status beside a body is let through, and the body is judged against the request as
            // it was given, preambles included.
            if (response.body.isEmpty() && response.header.status != 0)
                throw hartip_failure(QStringLiteral("Шлюз HART-IP %1 не передал запрос прибору: %2")
                                         .arg(address_.text(), hartip_status_words(response.header.status)));
            return {response.body, hart::parse_reply_frame(response.body, request_)};
        } catch (const SessionClosedByServer &closed) {
            // This clause must stand before the next one, as its type derives from ConnectionLost.
            // The server did not take the request, so it is sent again even when marked Once.
            reopen_after(closed, false);
        } catch (const ConnectionLost &lost) {
            reopen_after(lost, true);
        }
    }
    return {};
}

// Passes a message on unchanged unless it is an error or a NAK. A closed session gets its own
// exception type, which read_reply answers with a new session; other errors end the request.
Message HartIpLink::accepted(const Message &message) const
{
    const quint8 type = message.header.type;
    if (type == quint8(MessageType::Error)) {
        const QString words = hartip_error_words(message.body);
        if (message.body.size() == 1 && quint8(message.body[0]) == ERROR_SESSION_CLOSED)
            throw SessionClosedByServer(
                QStringLiteral("Шлюз HART-IP %1 закрыл сессию").arg(address_.text()).toStdString());
        throw hartip_failure(QStringLiteral("Шлюз HART-IP %1 сообщил об ошибке: %2").arg(address_.text(), words));
    }
    if (type == quint8(MessageType::Nak))
        throw hartip_failure(QStringLiteral("Шлюз HART-IP %1 не принял сообщение (NAK): %2")
                                 .arg(address_.text(), hartip_status_words(message.header.status)));
    return message;
}

std::optional<Message> HartIpLink::await(std::optional<quint16> sequence, qint64 until_us)
{
    while (true) {
        // The deadline is fixed, so messages that are no answer do not lengthen the wait.
        const qint64 left = until_us - now_us();
        if (left <= 0)
            return std::nullopt;
        auto message = transport_->receive(left);
        if (!message)
            return std::nullopt;
        const bool answer = message->header.type != quint8(MessageType::Request)
                            && message->header.type != quint8(MessageType::Publish);
        // When 8 is awaited, a late answer with 7 is logged and dropped. Without a sequence number
        // nothing matches, and messages are thrown away until the deadline, as pause needs it.
        if (sequence && answer && message->header.sequence == *sequence)
            return message;
        if (message->header.type != quint8(MessageType::Publish))
            console_print(QStringLiteral("[WARNING] Отброшено сообщение HART-IP №%1 (тип %2), не ответ на запрос: %3")
                              .arg(message->header.sequence)
                              .arg(message->header.type)
                              .arg(hart::hex_text(message->body.left(64))));
    }
}

void HartIpLink::wait_quietly(std::optional<quint16> sequence, qint64 until_us)
{
    if (!session_open_)
        return;
    try {
        await(sequence, until_us);
    } catch (const ConnectionLost &lost) {
        console_print(QStringLiteral("[WARNING] %1; следующий запрос откроет сессию заново")
                          .arg(QString::fromUtf8(lost.what())));
        drop_session();
    }
}

void HartIpLink::pause(qint64 us)
{
    const qint64 until = now_us() + us;
    // If the connection is lost after 50 of 200 ms, the remaining 150 are slept below.
    wait_quietly(std::nullopt, until);
    // Without a session there is nothing to wait on but the clock.
    const qint64 left = until - now_us();
    if (left > 0)
        QThread::usleep(quint64(left));
}

void HartIpLink::settle()
{
    // The wait ends early when the reply comes, or at once when its time has already passed, as
    // after a time-out in read_reply.
    if (awaited_)
        wait_quietly(awaited_, request_sent_us_ + timeouts_.reply_us);
    awaited_.reset();
}

void HartIpLink::close()
{
    if (!session_open_)
        return;
    try {
        // The answer is waited for but not looked at. A second close() finds no session and
        // returns above.
        const quint16 sequence = send(MessageId::SessionClose, {});
        await(sequence, now_us() + timeouts_.reply_us);
    } catch (const LinkError &) {
        // The session ends either way: the server's timer closes it.
    }
    drop_session();
}
