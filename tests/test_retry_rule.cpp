// When a transaction is tried again: what goes out, what comes back to the
// caller, and the line said for each repeat.
#include "devices/electromag_device.h"
#include "devices/vortex_device.h"
#include "flaky_link.h"
#include "hart/hart_frame.h"
#include "log_recorder.h"
#include "scripted_link.h"
#include "simulated_meter.h"

#include <QTest>

namespace {
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
const QByteArray REPLY_ADDRESS = hex("81 a4 00 12 34");
const QByteArray DATA = hex("01 02 03");

constexpr int BUSY = 32;
constexpr int COMM_ERROR_PARITY = 0xC0;
constexpr int DR_INITIATED = 33;
constexpr int DR_RUNNING = 34;

using Replies = QList<QByteArray>;

QByteArray answer(int command, int code = 0, const QByteArray &data = DATA)
{
    return reply_frame(REPLY_ADDRESS, command, data, code);
}

QByteArray broken(int command)
{
    return answer(command).chopped(3);
}

QByteArray bad_checksum(int command)
{
    QByteArray frame = answer(command);
    frame[frame.size() - 1] = static_cast<char>(frame.back() ^ 0x5A);
    return frame;
}

QStringList retry_lines(const QStringList &console)
{
    return console.filter(QStringLiteral("🔁"));
}
} // namespace

class TestRetryRule : public QObject {
    Q_OBJECT
private slots:
    void transaction_tries_data();
    void transaction_tries();
    void delayed_response_is_polled_within_its_limit();
    void scan_tries_a_silent_address_once_and_a_broken_reply_again();
    void vortex_commands_are_tried_as_their_meaning_says_data();
    void vortex_commands_are_tried_as_their_meaning_says();
    void repeats_go_through_the_port_session();
    void cancel_takes_effect_between_tries();
};

void TestRetryRule::transaction_tries_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("retries");        // the link's limit
    QTest::addColumn<Replies>("replies");    // in order; a read after the last gets nothing
    QTest::addColumn<int>("sent");           // requests written
    QTest::addColumn<int>("code");           // the response code handed back; -1: no reply
    QTest::addColumn<int>("pauses");         // waits before a repeat
    QTest::addColumn<QStringList>("lines");  // the repeat lines

    const QString busy_3 = "🔁 Повтор %1 из %2: команда 3: прибор занят (код 32); пауза 100 мс";
    QTest::newRow("busy once") << 3 << 2 << Replies{answer(3, BUSY), answer(3)} << 2 << 0 << 1
                               << QStringList{busy_3.arg(1).arg(2)};
    QTest::newRow("busy three times: the last try's code")
        << 3 << 2 << Replies{answer(3, BUSY), answer(3, BUSY), answer(3, BUSY), answer(3)} << 3 << BUSY << 2
        << QStringList{busy_3.arg(1).arg(2), busy_3.arg(2).arg(2)};
    QTest::newRow("busy always, five repeats allowed")
        << 3 << 5 << Replies(7, answer(3, BUSY)) << 6 << BUSY << 5
        << QStringList{busy_3.arg(1).arg(5), busy_3.arg(2).arg(5), busy_3.arg(3).arg(5), busy_3.arg(4).arg(5),
                       busy_3.arg(5).arg(5)};
    QTest::newRow("no repeats allowed") << 3 << 0 << Replies{answer(3, BUSY), answer(3)} << 1 << BUSY << 0
                                        << QStringList();
    QTest::newRow("a reply broken off once") << 3 << 2 << Replies{broken(3), answer(3)} << 2 << 0 << 0
        << QStringList{"🔁 Повтор 1 из 2: ответ на команду 3 оборван до контрольной суммы"};
    QTest::newRow("a wrong checksum once") << 3 << 2 << Replies{bad_checksum(3), answer(3)} << 2 << 0 << 0
        << QStringList{"🔁 Повтор 1 из 2: неверная контрольная сумма в ответе на команду 3"};
    QTest::newRow("a communication error once") << 3 << 2 << Replies{answer(3, COMM_ERROR_PARITY, {}), answer(3)}
        << 2 << 0 << 0
        << QStringList{"🔁 Повтор 1 из 2: команда 3: ошибка связи: ошибка вертикальной чётности (код 0xC0)"};
    QTest::newRow("no reply at all") << 3 << 2 << Replies{} << 3 << -1 << 0
        << QStringList{"🔁 Повтор 1 из 2: нет ответа на команду 3", "🔁 Повтор 2 из 2: нет ответа на команду 3"};
    QTest::newRow("a refusal is final") << 3 << 2 << Replies{answer(3, 64), answer(3)} << 1 << 64 << 0
                                        << QStringList();
    QTest::newRow("a warning is final") << 35 << 2 << Replies{answer(35, 8), answer(35)} << 1 << 8 << 0
                                        << QStringList();
    // A write is repeated only while no reply has come: writing the same
    // value again changes nothing, and a reply that came is its outcome.
    QTest::newRow("a write without a reply") << 18 << 2 << Replies{{}, answer(18)} << 2 << 0 << 0
        << QStringList{"🔁 Повтор 1 из 2: нет ответа на команду 18"};
    QTest::newRow("a write broken off") << 18 << 2 << Replies{broken(18), answer(18)} << 2 << 0 << 0
        << QStringList{"🔁 Повтор 1 из 2: ответ на команду 18 оборван до контрольной суммы"};
    QTest::newRow("a write answered busy") << 18 << 2 << Replies{answer(18, BUSY), answer(18)} << 1 << BUSY << 0
                                           << QStringList();
    QTest::newRow("a write heard garbled") << 35 << 2 << Replies{answer(35, COMM_ERROR_PARITY, {}), answer(35)}
                                           << 1 << COMM_ERROR_PARITY << 0 << QStringList();
    QTest::newRow("a slot write without a reply") << 129 << 2 << Replies{{}, answer(129)} << 2 << 0 << 0
        << QStringList{"🔁 Повтор 1 из 2: нет ответа на команду 129"};
    QTest::newRow("a slot read busy") << 128 << 2 << Replies{answer(128, BUSY), answer(128)} << 2 << 0 << 1
        << QStringList{"🔁 Повтор 1 из 2: команда 128: прибор занят (код 32); пауза 100 мс"};
    // A trim corrects the output by what an ammeter showed before it: a
    // second one would add to the first.
    QTest::newRow("a trim without a reply") << 45 << 2 << Replies{{}, answer(45)} << 1 << -1 << 0 << QStringList();
    QTest::newRow("a trim broken off") << 46 << 2 << Replies{broken(46), answer(46)} << 1 << -1 << 0
                                       << QStringList();
    QTest::newRow("a trim answered busy") << 45 << 2 << Replies{answer(45, BUSY), answer(45)} << 1 << BUSY << 0
                                          << QStringList();
    QTest::newRow("a master reset without a reply") << 42 << 2 << Replies{{}, answer(42)} << 1 << -1 << 0
                                                    << QStringList();
    QTest::newRow("a device-specific command no family names")
        << 200 << 2 << Replies{{}, answer(200)} << 1 << -1 << 0 << QStringList();
}

void TestRetryRule::transaction_tries()
{
    QFETCH(int, command);
    QFETCH(int, retries);
    QFETCH(Replies, replies);
    QFETCH(int, sent);
    QFETCH(int, code);
    QFETCH(int, pauses);
    QFETCH(QStringList, lines);
    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = retries;
    for (const QByteArray &reply : replies)
        link->queue_reply(reply);
    LogRecorder log;
    ElectromagDevice device(ADDRESS, link, log.callback());
    ConsoleRecorder console;

    const auto response = device.send_command(command, hex("02"));
    QCOMPARE(link->writes.size(), sent);
    for (const QByteArray &request : link->writes)
        QCOMPARE(request, link->writes.first());
    QCOMPARE(response ? int(response->response_code.value_or(0)) : -1, code);
    QCOMPARE(link->pauses, QList<qint64>(pauses, 100'000));
    QCOMPARE(retry_lines(console.lines), lines);
    // Every try's frames are logged, each reply as it came.
    QCOMPARE(log.frames().size(), sent);
    for (int i = 0; i < sent; ++i)
        QCOMPARE(log.frames()[i].received, hart::hex_text(replies.value(i)));
}

// A meter that prepares its answer says so until it has it; the same request
// asks again, and once it has taken too long the program stops asking.
void TestRetryRule::delayed_response_is_polled_within_its_limit()
{
    {
        auto link = std::make_shared<ScriptedLink>();
        for (const QByteArray &reply : {answer(3, DR_INITIATED), answer(3, DR_RUNNING), answer(3, DR_RUNNING),
                                        answer(3, DR_RUNNING), answer(3)})
            link->queue_reply(reply);
        ElectromagDevice device(ADDRESS, link, discard_log());
        ConsoleRecorder console;
        const auto response = device.send_command(3);
        QVERIFY(response);
        QCOMPARE(response->response_code, std::optional<quint8>(0));
        QCOMPARE(response->data, DATA);
        // Polls do not use up the repeats.
        QCOMPARE(link->writes.size(), 5);
        QCOMPARE(link->pauses, QList<qint64>(4, 100'000));
        QCOMPARE(retry_lines(console.lines).first(),
                 QString("🔁 Отложенный ответ, запрос снова: команда 3: отложенный ответ начат (код 33); пауза 100 мс"));
        QCOMPARE(retry_lines(console.lines).last(),
                 QString("🔁 Отложенный ответ, запрос снова: команда 3: отложенный ответ выполняется (код 34); "
                         "пауза 100 мс"));
    }
    {
        auto link = std::make_shared<ScriptedLink>();
        link->limits.delayed_limit_us = 200'000;
        link->limits.busy_pause_us = 20'000;
        for (int i = 0; i < 1000; ++i)
            link->queue_reply(answer(3, DR_RUNNING));
        ElectromagDevice device(ADDRESS, link, discard_log());
        const auto response = device.send_command(3);
        QVERIFY(response);
        QCOMPARE(response->response_code, std::optional<quint8>(DR_RUNNING));
        QVERIFY(device.last_transaction());
        QCOMPARE(outcome_words(*device.last_transaction()), QString("отказ: отложенный ответ выполняется (код 34)"));
        QVERIFY2(link->writes.size() > 1 && link->writes.size() < 1000, qPrintable(QString::number(link->writes.size())));
    }
}

// An empty address keeps its one try, so a scan of an empty line takes no
// longer; an address whose reply began and broke is asked again.
void TestRetryRule::scan_tries_a_silent_address_once_and_a_broken_reply_again()
{
    auto link = std::make_shared<ScriptedLink>();
    const QByteArray found = reply_frame(hex("81"), 0, hex("fe c1 a4 05 05 01 07 10 00 12 34 56"));
    link->queue_reply({});
    link->queue_reply(found.chopped(4));
    link->queue_reply(found);
    LogRecorder log;
    ElectromagDevice device(std::nullopt, link, log.callback());
    ConsoleRecorder console;

    const auto id = device.identify_device();
    QVERIFY(id);
    QCOMPARE(id->polling_addr, 1);
    QCOMPARE(link->writes, (QList<QByteArray>{hart::short_frame_command_0(0), hart::short_frame_command_0(1),
                                              hart::short_frame_command_0(1)}));
    QCOMPARE(retry_lines(console.lines),
             QStringList{"🔁 Повтор 1 из 2: ответ на команду 0 оборван до контрольной суммы"});
    QCOMPARE(log.messages(), QStringList());

    auto empty = std::make_shared<ScriptedLink>();
    ElectromagDevice nobody(std::nullopt, empty, discard_log());
    QVERIFY(!nobody.identify_device());
    QCOMPARE(empty->writes.size(), 16);
}

void TestRetryRule::vortex_commands_are_tried_as_their_meaning_says_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("sent");
    QTest::newRow("medium read (144)") << 144 << 2;
    QTest::newRow("display settings read (164)") << 164 << 2;
    QTest::newRow("display mode read (202)") << 202 << 2;
    QTest::newRow("medium write (149)") << 149 << 1;
    QTest::newRow("display settings write (165)") << 165 << 1;
    QTest::newRow("display mode write (201)") << 201 << 1;
    QTest::newRow("a command the family does not name") << 250 << 1;
}

// Busy once: a read asks again, a write's busy reply is its outcome.
void TestRetryRule::vortex_commands_are_tried_as_their_meaning_says()
{
    QFETCH(int, command);
    QFETCH(int, sent);
    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(answer(command, BUSY));
    link->queue_reply(answer(command));
    VortexDevice device(ADDRESS, link, discard_log());
    ConsoleRecorder console;
    device.send_command(command, hex("00"));
    QCOMPARE(link->writes.size(), sent);
}

// Through the port's session, as in the program: the tries, the pause after
// a busy reply and the wait for a late one all run on the port's thread.
void TestRetryRule::repeats_go_through_the_port_session()
{
    SimulatedMeter<ElectromagDevice> meter(sim::DeviceKind::Electromag);
    auto flaky = std::make_shared<FlakyLink>(meter.link);
    meter.use_port(flaky);
    meter.faults().busy = {{3, 1}};
    flaky->silent = {2};

    QVERIFY(meter.device->read_command_3());   // busy, then answered
    QVERIFY(meter.device->read_command_3());   // unanswered, then answered
    QCOMPARE(flaky->exchanges, 4);
    QCOMPARE(int(flaky->threads.size()), 1);
    QVERIFY(!flaky->threads.count(QThread::currentThread()));
}

// A cancel while a request is being tried sends nothing more: the operation
// ends before the next try.
void TestRetryRule::cancel_takes_effect_between_tries()
{
    SimulatedMeter<ElectromagDevice> meter(sim::DeviceKind::Electromag);
    auto flaky = std::make_shared<FlakyLink>(meter.link);
    meter.use_port(flaky);
    meter.faults().silent = true;
    PortSession &session = *meter.session;
    // As a click on «Отмена» while the first try is read; made on the port's
    // thread itself, so that it surely comes before the next try.
    flaky->on_read = [&session] { session.cancel(); };
    PortSession::Operation operation(session, QStringLiteral("Чтение"), 1);

    QVERIFY_THROWS_EXCEPTION(OperationCancelled, meter.device->read_command_3());
    QCOMPARE(flaky->exchanges, 1);
    QCOMPARE(meter.instrument->requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestRetryRule)
#include "test_retry_rule.moc"
