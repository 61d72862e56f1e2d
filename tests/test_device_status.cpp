// The field device status in words, command 48's bytes, and the fixed
// current of the loop test and the trim judged from the meter's replies.
#include "devices/device_status.h"
#include "devices/electromag_device.h"
#include "devices/fixed_current.h"
#include "scripted_meter.h"

#include <QTest>

namespace {
// Replies come from this address. It differs from the c1 a4 00 12 34 that the devices below are
// built with only in bit 0x40 of the first byte.
const QByteArray METER = hex("81 a4 00 12 34");
} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once per row of the slot
// named after it with _data. A test and its _data slot must therefore keep matching names and
// column names.
class TestDeviceStatus : public QObject {
    Q_OBJECT
private slots:
    void status_line_data();
    void status_line();
    void additional_status_data();
    void additional_status();
    void every_reply_tells_its_status();
    void fixed_current_steps_data();
    void fixed_current_steps();
    void a_lost_return_leaves_the_meter_maybe_fixed();
    void trim_readings_data();
    void trim_readings();
};

void TestDeviceStatus::status_line_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("fault");
    // Zero has a sentence of its own, without the "Состояние прибора" heading the other rows
    // share.
    QTest::newRow("clear") << 0x00 << "✅ Неисправностей нет" << false;
    QTest::newRow("0x80") << 0x80
                          << "❌ Состояние прибора: неисправность прибора — проверьте электронику и подключение датчика"
                          << true;
    QTest::newRow("0x40") << 0x40 << "⚠️ Состояние прибора: конфигурация изменена" << false;
    QTest::newRow("0x20") << 0x20 << "⚠️ Состояние прибора: холодный старт" << false;
    QTest::newRow("0x10") << 0x10 << "⚠️ Состояние прибора: есть дополнительный статус" << false;
    QTest::newRow("0x08") << 0x08 << "⚠️ Состояние прибора: ток петли зафиксирован" << false;
    QTest::newRow("0x04") << 0x04
                          << "⚠️ Состояние прибора: ток петли в насыщении — проверьте диапазон токового выхода 4–20 мА"
                          << true;
    QTest::newRow("0x02") << 0x02
                          << "⚠️ Состояние прибора: неосновная переменная вне пределов — проверьте пределы "
                             "неосновных переменных"
                          << true;
    QTest::newRow("0x01") << 0x01
                          << "⚠️ Состояние прибора: основная переменная вне пределов — проверьте расход и пределы датчика"
                          << true;
    // 0xC8 is 0x80 + 0x40 + 0x08. The words run from the highest bit down, and the advice after
    // the dash comes from the fault bit alone, since 0x40 and 0x08 carry none.
    QTest::newRow("fault among others")
        << 0xC8
        << "❌ Состояние прибора: неисправность прибора, конфигурация изменена, ток петли зафиксирован — проверьте "
           "электронику и подключение датчика"
        << true;
    // 0x81 sets two bits that both have advice. "Проверьте" is said once and the two pieces of
    // advice are joined by a semicolon; the cross of 0x80 wins over the warning sign of 0x01.
    QTest::newRow("two faults")
        << 0x81
        << "❌ Состояние прибора: неисправность прибора, основная переменная вне пределов — проверьте электронику и "
           "подключение датчика; расход и пределы датчика"
        << true;
}

void TestDeviceStatus::status_line()
{
    QFETCH(int, status);
    QFETCH(QString, line);
    QFETCH(bool, fault);
    QCOMPARE(device_status_line(quint8(status)), line);
    QCOMPARE(status_reports_fault(quint8(status)), fault);
}

void TestDeviceStatus::additional_status_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("all clear, 14 bytes") << QByteArray(14, '\0')
                                         << QStringList{"ℹ️ Дополнительное состояние: замечаний нет"};
    // An empty reply reads like one full of zeros, so the decoder must accept data of no length.
    QTest::newRow("nothing sent") << QByteArray() << QStringList{"ℹ️ Дополнительное состояние: замечаний нет"};
    // Counting from 0, byte 6 is 0x09, two bits and so two words; byte 8 is 0x42, again two. Bytes
    // 11 and 13, both 01, give the two analogue output lines for channel 1.
    QTest::newRow("standard bytes")
        << hex("00 00 00 00 00 00 09 00 42 00 00 01 00 01")
        << QStringList{"ℹ️ Дополнительное состояние:",
                       "   • Расширенное состояние: требуется обслуживание, отказ",
                       "   • Стандартное состояние 0: неисправна энергонезависимая память, неисправность электроники",
                       "   • Аналоговый выход в насыщении: канал 1",
                       "   • Аналоговый выход зафиксирован: канал 1"};
    // The first six bytes and the fifteenth go together into one line of raw hex. Byte 9 holds
    // 0x80, a bit without a name, which is reported by its value instead of being dropped.
    QTest::newRow("device-specific bytes, before and after the standard ones, and an unknown bit")
        << hex("A0 00 00 00 00 05 00 00 00 80 00 00 00 00 7F")
        << QStringList{"ℹ️ Дополнительное состояние:", "   • Стандартное состояние 1: прочие биты 0x80",
                       "   • Состояние, специфичное для прибора: A0 00 00 00 00 05 7F"};
    // Seven bytes end at the extended status. The bytes that did not come add no lines and do not
    // spoil the one that did.
    QTest::newRow("cut short after the extended status")
        << hex("00 00 00 00 00 00 20")
        << QStringList{"ℹ️ Дополнительное состояние:", "   • Расширенное состояние: проверка функций"};
}

void TestDeviceStatus::additional_status()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);
    QCOMPARE(additional_status_lines(decode_additional_status(data)), lines);
}

void TestDeviceStatus::every_reply_tells_its_status()
{
    ScriptedMeter<ElectromagDevice> meter(38, {});
    meter.link->queue_reply(reply_frame(METER, 38, {}, 0, 0x48));   // the queue's first reply is the fixture's
    meter.link->queue_reply(reply_frame(METER, 38, {}, 0x82, 0x00)); // a communication error: no status
    QList<int> told;
    meter.device.on_device_status = [&told](quint8 status) { told << status; };
    QVERIFY(meter.device.write_command_38());
    QCOMPARE(told, QList<int>{0});
    QVERIFY(meter.device.write_command_38());
    QCOMPARE(told, (QList<int>{0, 0x48}));
    // The result is left unchecked because this exchange is there for its status alone: the reply
    // with 0x82 must not add to the list, nor replace the 0x48 remembered below.
    meter.device.write_command_38();
    QCOMPARE(told, (QList<int>{0, 0x48}));
    QCOMPARE(meter.device.last_device_status(), std::optional<quint8>(0x48));
    // Command 38 with no data: the command and byte count ahead of the checksum.
    QCOMPARE(meter.link->writes.first().right(3).left(2), hex("26 00"));
}

// In the confirmed column -1.0 means that the meter confirmed no current. A refusal shows that the
// current was not fixed, but silence does not: the meter may have obeyed and its answer been lost,
// so that row expects may_be_fixed to be true.
void TestDeviceStatus::fixed_current_steps_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<double>("confirmed");
    QTest::addColumn<bool>("may_be_fixed");
    // The reply carries the current the meter took: 41 40 00 00 is 12.0 as a big-endian float.
    QTest::newRow("fixed") << reply_frame(METER, 40, hex("41 40 00 00")) << int(WriteOutcome::Done) << QString()
                           << 12.0 << true;
    QTest::newRow("multidrop") << reply_frame(METER, 40, {}, 11) << int(WriteOutcome::Failed)
                               << "прибор в многоточечном режиме, ток не фиксируется (код 11)" << -1.0 << false;
    QTest::newRow("too large") << reply_frame(METER, 40, {}, 3) << int(WriteOutcome::Failed)
                               << "переданный параметр слишком велик (код 3)" << -1.0 << false;
    QTest::newRow("no reply") << QByteArray() << int(WriteOutcome::Failed) << "прибор не ответил" << -1.0 << true;
}

void TestDeviceStatus::fixed_current_steps()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(double, confirmed);
    QFETCH(bool, may_be_fixed);
    auto link = std::make_shared<ScriptedLink>();
    link->limits.retries = 0;
    link->queue_reply(reply);
    LogRecorder log;
    ElectromagDevice device(hex("c1 a4 00 12 34"), link, log.callback());
    FixedCurrent current(device, QStringLiteral("Проверка токовой петли"));
    const CurrentStep step = current.fix(12.0);
    QCOMPARE(int(step.outcome.kind), kind);
    QCOMPARE(step.outcome.reason, reason);
    // An absent confirmation turns into -1.0, the value the rows use for it.
    QCOMPARE(step.confirmed.value_or(-1.0), confirmed);
    QCOMPARE(current.may_be_fixed(), may_be_fixed);
    // Command 40 with 12.0 as a big-endian float.
    QVERIFY(link->writes.first().contains(hex("28 04 41 40 00 00")));
}

void TestDeviceStatus::a_lost_return_leaves_the_meter_maybe_fixed()
{
    auto link = std::make_shared<ScriptedLink>();
    // Without retries one request uses up one queued reply. A repeated request would take the
    // reply meant for the next step and shift the whole script below.
    link->limits.retries = 0;
    // The script in order: 4.0 mA confirmed, silence to the first return, code 9 to the trim, and
    // 0.0 confirmed for the second return. Leaving the fixed mode is command 40 with zero.
    link->queue_reply(reply_frame(METER, 40, hex("40 80 00 00")));
    link->queue_reply(QByteArray());
    link->queue_reply(reply_frame(METER, 45, {}, 9));
    link->queue_reply(reply_frame(METER, 40, hex("00 00 00 00")));
    LogRecorder log;
    ElectromagDevice device(hex("c1 a4 00 12 34"), link, log.callback());
    FixedCurrent current(device, QStringLiteral("Проверка токовой петли"));
    QCOMPARE(current.fix(4.0).confirmed, std::optional<double>(4.0));
    QVERIFY(!current.leave().outcome.applied());
    // The return went unanswered, so the warning state must outlive it; clearing it here would
    // hide a loop that may still be held at 4 mA.
    QVERIFY(current.may_be_fixed());
    const CurrentStep trim = current.trim_zero(4.1);
    QCOMPARE(trim.outcome.reason, QString("неверный режим или значение тока петли (код 9)"));
    // The refused trim in between changes nothing about the mode. A confirmed return is what
    // clears the state.
    QVERIFY(current.leave().outcome.applied());
    QVERIFY(!current.may_be_fixed());
    QCOMPARE(still_fixed_warning("прибор не ответил"),
             QString("⚠️ Прибор может оставаться в режиме фиксированного тока: прибор не ответил"));
}

void TestDeviceStatus::trim_readings_data()
{
    QTest::addColumn<double>("fixed");
    QTest::addColumn<double>("reading");
    QTest::addColumn<bool>("sent");
    QTest::newRow("4 mA, close") << 4.0 << 4.012 << true;
    // A tenth of 4 mA allows 3.6 to 4.4. In doubles 4.4 - 4.0 comes out slightly above 0.4, so a
    // plain comparison of that difference with 0.4 would refuse this row.
    QTest::newRow("4 mA, at 10 %") << 4.0 << 4.4 << true;
    QTest::newRow("4 mA, past 10 %") << 4.0 << 4.41 << false;
    QTest::newRow("20 mA, 2 mA low") << 20.0 << 18.0 << true;
    // An ammeter set to amperes shows 0.02 for 20 mA, far outside 18 to 22, and must not reach the
    // meter as a trim value.
    QTest::newRow("20 mA, read in amperes") << 20.0 << 0.02 << false;
    // Comparisons with NaN are false, so a check written as "too far away" alone would let it
    // through.
    QTest::newRow("not a number") << 20.0 << qQNaN() << false;
}

void TestDeviceStatus::trim_readings()
{
    QFETCH(double, fixed);
    QFETCH(double, reading);
    QFETCH(bool, sent);
    // The function returns the reason for a refusal, and no value when the reading may be sent.
    QCOMPARE(!trim_reading_refusal(fixed, reading).has_value(), sent);
    if (!sent && reading == 0.02)
        QCOMPARE(*trim_reading_refusal(fixed, reading),
                 QString("показание 0.02 мА дальше 10 % от 20 мА: проверьте предел амперметра и введённое число"));
}

// The class with Q_OBJECT is declared in this source file, so its generated .moc has to be
// included here, after the class.
QTEST_MAIN(TestDeviceStatus)
#include "test_device_status.moc"
