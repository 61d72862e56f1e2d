// One request/reply transaction: what it returns and what it reports.
#include "devices/electromag_device.h"
#include "devices/vortex_device.h"
#include "hart/hart_frame.h"
#include "log_recorder.h"
#include "scripted_link.h"

#include <QtTest>

namespace {
const QByteArray ADDRESS = hex("c1 a4 00 12 34");
const QByteArray REPLY_ADDRESS = hex("81 a4 00 12 34");
const QByteArray DATA = hex("01 02 03");
} // namespace

class TestTransaction : public QObject {
    Q_OBJECT
private slots:
    void reply_outcomes_data();
    void reply_outcomes();
    void response_carries_status_and_raw_bytes();
    void missing_address_sends_nothing_data();
    void missing_address_sends_nothing();
    void port_failure_is_reported();
    void default_log_prints_both_frames();
    void frame_data_limits();
    void raw_bytes_go_out_unchanged();
};

void TestTransaction::reply_outcomes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("message");   // the line after the frames, if any

    const QByteArray good = reply_frame(REPLY_ADDRESS, 3, DATA);
    QByteArray bad_sum = good;
    bad_sum[bad_sum.size() - 1] = static_cast<char>(bad_sum.back() ^ 0xFF);

    QTest::newRow("reply") << good << true << QString();
    QTest::newRow("error response code is still a reply") << reply_frame(REPLY_ADDRESS, 3, {}, 0x40) << true
                                                          << QString();
    QTest::newRow("nothing arrives") << QByteArray() << false << "❌ Команда 3 не найдена в ответе";
    QTest::newRow("reply to another command") << reply_frame(REPLY_ADDRESS, 4, DATA) << false
                                              << "❌ Команда 3 не найдена в ответе";
    QTest::newRow("reply ends before its checksum") << good.chopped(1) << false
                                                    << "❌ Ответ на команду 3 оборван до контрольной суммы";
    QTest::newRow("wrong checksum") << bad_sum << false << "❌ Неверная контрольная сумма в ответе на команду 3";
}

void TestTransaction::reply_outcomes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, answered);
    QFETCH(QString, message);

    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(reply);
    LogRecorder log;
    ElectromagDevice device(nullptr, ADDRESS, link, log.callback());

    const auto resp = device.send_command(3);
    QCOMPARE(resp.has_value(), answered);
    QCOMPARE(log.entries.size(), answered ? 1 : 2);
    QCOMPARE(*log.entries[0].sent, hart::hex_text(link->writes.value(0)));
    QCOMPARE(log.entries[0].received, hart::hex_text(reply));
    QCOMPARE(log.messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestTransaction::response_carries_status_and_raw_bytes()
{
    auto link = std::make_shared<ScriptedLink>();
    const QByteArray reply = hex("00 11") + reply_frame(REPLY_ADDRESS, 3, DATA, 8, 0x50);
    link->queue_reply(reply);
    VortexDevice device(nullptr, ADDRESS, link, discard_log());

    const auto resp = device.send_command(3, hex("aa"));
    QVERIFY(resp);
    QCOMPARE(resp->data, DATA);   // exactly the data: no checksum byte at the end
    QCOMPARE(resp->response_code, std::optional<quint8>(8));
    QCOMPARE(resp->device_status, std::optional<quint8>(0x50));
    QCOMPARE(resp->raw_request, hex("ff ff ff ff ff 82 81 a4 00 12 34 03 01 aa") + char(0x82 ^ 0x81 ^ 0xa4 ^ 0x12 ^ 0x34 ^ 0x03 ^ 0x01 ^ 0xaa));
    QCOMPARE(resp->raw_response, reply);
}

void TestTransaction::missing_address_sends_nothing_data()
{
    QTest::addColumn<std::optional<QByteArray>>("address");
    QTest::newRow("none") << std::optional<QByteArray>();
    QTest::newRow("empty") << std::optional<QByteArray>(QByteArray());
    QTest::newRow("four bytes") << std::optional<QByteArray>(hex("c1 a4 00 12"));
}

void TestTransaction::missing_address_sends_nothing()
{
    QFETCH(std::optional<QByteArray>, address);
    auto link = std::make_shared<ScriptedLink>();
    LogRecorder log;
    ElectromagDevice device(nullptr, address, link, log.callback());

    QVERIFY(!device.send_command(12));
    QVERIFY(link->writes.isEmpty());
    QCOMPARE(log.messages(),
             QStringList{"❌ Ошибка при отправке команды 12: Адрес прибора не задан или некорректен"});
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, device.build_command(12));
}

void TestTransaction::port_failure_is_reported()
{
    auto link = std::make_shared<ScriptedLink>();
    link->fail_next_write("устройство отключено");
    LogRecorder log;
    ElectromagDevice device(nullptr, ADDRESS, link, log.callback());

    QVERIFY(!device.send_command(3));
    QCOMPARE(log.messages(), QStringList{"❌ Ошибка при отправке команды 3: устройство отключено"});
    QVERIFY(log.frames().isEmpty());
}

void TestTransaction::default_log_prints_both_frames()
{
    auto link = std::make_shared<ScriptedLink>();
    const QByteArray reply = reply_frame(REPLY_ADDRESS, 3, DATA);
    link->queue_reply(reply);
    ConsoleRecorder console;
    ElectromagDevice device(nullptr, ADDRESS, link);

    QVERIFY(device.send_command(3));
    QCOMPARE(console.lines, (QStringList{"📤 " + hart::hex_text(link->writes[0]), "📥 " + hart::hex_text(reply)}));
    QVERIFY(console.lines[0].startsWith("📤 ff ff ff ff ff 82 81 a4 00 12 34 03 00"));
}

void TestTransaction::frame_data_limits()
{
    ElectromagDevice device(nullptr, ADDRESS, std::make_shared<ScriptedLink>());
    QCOMPARE(device.build_command(22, QByteArray(255, ' ')).size(), 14 + 255);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, device.build_command(22, QByteArray(256, ' ')));
    QCOMPARE(BaseDevice::calculate_checksum({}), quint8(0));
}

void TestTransaction::raw_bytes_go_out_unchanged()
{
    auto link = std::make_shared<ScriptedLink>();
    link->queue_reply(hex("01 02"));
    LogRecorder log;
    ElectromagDevice device(nullptr, std::nullopt, link, log.callback());

    QCOMPARE(device.send_raw(hex("ff 02 80")), hex("01 02"));
    QCOMPARE(link->writes, QList<QByteArray>{hex("ff 02 80")});
    QCOMPARE(*log.entries.value(0).sent, QString("ff 02 80"));
    QCOMPARE(log.entries.value(0).received, QString("01 02"));

    link->fail_next_write("порт закрыт");
    QVERIFY_THROWS_EXCEPTION(LinkError, device.send_raw(hex("00")));   // port errors reach the caller
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "test_transaction.moc"
