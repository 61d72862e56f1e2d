// What a block's write sends of the values the user did not change, over the
// blocks of both families: a value the meter holds with more digits than its
// field usually shows is shown with them, never written again and never
// rounded; a command that must carry it carries it exactly as the meter gave it.
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "guis/choice_box.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_exp_identity_block.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_outputs_block.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "screen_fixture.h"

#include <QLineEdit>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <functional>

namespace {

// A float as the wire carries it, "41 48 00 00" (written here, not by the program's codec).
QString float_hex(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const quint32 wire = qToBigEndian(bits);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&wire), 4).toHex(' '));
}

// Picks the choice after the one shown, as the user does from the list.
void pick_another(ChoiceBox *box)
{
    const int next = (box->findText(box->text()) + 1) % box->count();
    emit box->activated(next);
}

// "{code}: {byte}" of a byte-slot write of the choice a box shows.
QString slot_write(const ChoiceBox *box, int slot)
{
    return QStringLiteral("129: %1 %2").arg(slot, 2, 16, QChar('0')).arg(*box->code(), 2, 16, QChar('0'));
}

using Electromag = ScreenFixture<ElectromagReaderFrame, ElectromagDevice>;
using Vortex = ScreenFixture<VortexReaderFrame, VortexDevice>;

} // namespace

class TestBlockWrites : public QObject {
    Q_OBJECT
private slots:
    void held_digits_data();
    void held_digits();
    void electromag_blocks_data();
    void electromag_blocks();
    void vortex_blocks_data();
    void vortex_blocks();
    void sensor_coefficient_goes_back_exactly();
};

// What an entry shows of a single-precision value: two decimals (or the
// general format) where they give the value back, else the digits it takes.
void TestBlockWrites::held_digits_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("two_decimals");
    QTest::addColumn<QString>("general");
    QTest::newRow("whole") << 100.0f << "100.00" << "100";
    QTest::newRow("two decimals") << 12.5f << "12.50" << "12.5";
    QTest::newRow("four decimals") << 12.3456f << "12.3456" << "12.3456";
    QTest::newRow("small") << 0.1234f << "0.1234" << "0.1234";
    QTest::newRow("seven digits") << 998.2345f << "998.2345" << "998.2345";
    QTest::newRow("a third") << 100.0f / 6.0f << "16.666666" << "16.666666";
    QTest::newRow("large") << 1234567.0f << "1234567.00" << "1234567";
}

void TestBlockWrites::held_digits()
{
    QFETCH(float, value);
    QFETCH(QString, two_decimals);
    QFETCH(QString, general);
    Electromag s;
    s.meter.state().upper_range = value;
    s.meter.state().float_slots[1].value = value;
    s.screen->outputs_block()->read_settings();
    settle();
    QCOMPARE(s.screen->outputs_block()->upper_range_entry()->text(), two_decimals);
    QCOMPARE(static_cast<float>(two_decimals.toDouble()), value);   // reads back as the meter's value
    QCOMPARE(static_cast<float>(general.toDouble()), value);
    Vortex v;
    v.meter.state().liquid_density = value;
    v.screen->media_block()->read_media_params();
    settle();
    QCOMPARE(v.screen->media_block()->liquid_density_entry()->text(), general);
}

void TestBlockWrites::electromag_blocks_data()
{
    QTest::addColumn<QString>("block");   // "outputs" or "extra"
    QTest::addColumn<std::function<void(ElectromagReaderFrame &)>>("change");
    QTest::addColumn<std::function<QStringList(ElectromagReaderFrame &)>>("sent");
    QTest::addColumn<QStringList>("lines");

    const auto nothing = [](ElectromagReaderFrame &) {};
    QTest::newRow("outputs, nothing changed: nothing sent")
        << "outputs" << std::function<void(ElectromagReaderFrame &)>(nothing)
        << std::function<QStringList(ElectromagReaderFrame &)>([](ElectromagReaderFrame &) { return QStringList(); })
        << QStringList{"ℹ️ Диапазон не менялся", "ℹ️ Цена импульса не менялась"};
    QTest::newRow("pulse weight changed: the range is not written")
        << "outputs"
        << std::function<void(ElectromagReaderFrame &)>(
               [](ElectromagReaderFrame &f) { pick_another(f.outputs_block()->pulse_price_box()); })
        << std::function<QStringList(ElectromagReaderFrame &)>([](ElectromagReaderFrame &f) {
               return QStringList{"128: 04", slot_write(f.outputs_block()->pulse_price_box(), 4)};
           })
        << QStringList{"ℹ️ Диапазон не менялся", "✳️ Цена импульса: 0.01 м³ → 0.1 м³"};
    // Command 35 carries the lower range value too: the meter's own, exactly.
    QTest::newRow("upper range typed: the lower one goes back as held")
        << "outputs"
        << std::function<void(ElectromagReaderFrame &)>(
               [](ElectromagReaderFrame &f) { f.outputs_block()->upper_range_entry()->setText("20"); })
        << std::function<QStringList(ElectromagReaderFrame &)>([](ElectromagReaderFrame &) {
               return QStringList{"35: 13 " + float_hex(20.0f) + " " + float_hex(1.2345f)};
           })
        << QStringList{"✅ Диапазон записан: 1.2345 … 20.00 м³/ч", "ℹ️ Цена импульса не менялась"};
    QTest::newRow("extra, nothing changed: nothing read or sent")
        << "extra" << std::function<void(ElectromagReaderFrame &)>(nothing)
        << std::function<QStringList(ElectromagReaderFrame &)>([](ElectromagReaderFrame &) { return QStringList(); })
        << QStringList{"ℹ️ Изменений нет — записывать нечего"};
    QTest::newRow("damping changed: the cut-off is neither written nor rounded")
        << "extra"
        << std::function<void(ElectromagReaderFrame &)>(
               [](ElectromagReaderFrame &f) { pick_another(f.extra_block()->damping_box()); })
        << std::function<QStringList(ElectromagReaderFrame &)>([](ElectromagReaderFrame &f) {
               return QStringList{"128: 00", slot_write(f.extra_block()->damping_box(), 0)};
           })
        << QStringList();   // its ✳️ line and the count, checked below
}

void TestBlockWrites::electromag_blocks()
{
    QFETCH(QString, block);
    QFETCH(std::function<void(ElectromagReaderFrame &)>, change);
    QFETCH(std::function<QStringList(ElectromagReaderFrame &)>, sent);
    QFETCH(QStringList, lines);
    Electromag s;
    sim::State &held = s.meter.state();
    held.upper_range = 12.3456f;
    held.lower_range = 1.2345f;
    held.float_slots[2].value = 0.4321f;   // the low-flow cut-off, %
    ElectromagReaderFrame &screen = *s.screen;
    screen.outputs_block()->read_main_outputs();
    settle();
    screen.extra_block()->read_extra_params();
    settle();
    QCOMPARE(screen.outputs_block()->upper_range_entry()->text(), QString("12.3456"));
    QCOMPARE(screen.extra_block()->cutoff_entry()->text(), QString("0.4321"));
    change(screen);
    s.mark();
    if (block == "outputs")
        screen.outputs_block()->write_main_outputs();
    else
        screen.extra_block()->write_extra_params();
    settle();
    QCOMPARE(s.requests(), sent(screen));
    if (!lines.isEmpty())
        QCOMPARE(s.lines(), lines);
    else
        QCOMPARE(s.lines().last(), QString("✅ Записано параметров: 1"));
    QCOMPARE(held.float_slots[2].value, 0.4321f);
    QCOMPARE(held.lower_range, 1.2345f);
    QCOMPARE(int(held.range_unit), 19);
}

void TestBlockWrites::vortex_blocks_data()
{
    QTest::addColumn<QString>("block");   // "outputs" or "media"
    QTest::addColumn<std::function<void(VortexReaderFrame &)>>("change");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("lines");

    const QString key = "a5 5a";   // the layout file's write key
    QTest::newRow("outputs, nothing changed: nothing sent")
        << "outputs" << std::function<void(VortexReaderFrame &)>([](VortexReaderFrame &) {}) << QStringList()
        << QStringList{"ℹ️ Изменений нет — записывать нечего"};
    QTest::newRow("damping changed: the range is not written")
        << "outputs"
        << std::function<void(VortexReaderFrame &)>(
               [](VortexReaderFrame &f) { f.outputs_block()->avg_damping_entry()->setText("3"); })
        << QStringList{"34: " + float_hex(3.0f), "15: "}
        << QStringList{"ℹ️ Диапазон не менялся", "✅ Время демпфирования записано: 3.00 сек",
                       "↻ Перечитываю «Выходные сигналы»…", "✅ Диапазон прочитан"};
    QTest::newRow("medium, nothing changed: nothing sent")
        << "media" << std::function<void(VortexReaderFrame &)>([](VortexReaderFrame &) {}) << QStringList()
        << QStringList{"ℹ️ Изменений нет — записывать нечего"};
    QTest::newRow("density typed: the mode the meter holds is not written")
        << "media"
        << std::function<void(VortexReaderFrame &)>(
               [](VortexReaderFrame &f) { f.media_block()->liquid_density_entry()->setText("0,85"); })
        << QStringList{"149: " + key + " 08 " + float_hex(0.85f) + " 5b"}
        << QStringList{"✅ Плотность жидкости записана: 0.85 г/см³"};
}

void TestBlockWrites::vortex_blocks()
{
    QFETCH(QString, block);
    QFETCH(std::function<void(VortexReaderFrame &)>, change);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, lines);
    Vortex s;
    sim::State &held = s.meter.state();
    held.upper_range = 0.1234f;
    held.damping = 2.5f;
    held.liquid_density = 0.9982345f;
    VortexReaderFrame &screen = *s.screen;
    screen.media_block()->read_media_params();
    settle();
    screen.outputs_block()->read_main_outputs();
    settle();
    QCOMPARE(screen.outputs_block()->upv_entry()->text(), QString("0.1234"));
    QCOMPARE(screen.media_block()->liquid_density_entry()->text(), QString("0.9982345"));
    change(screen);
    s.mark();
    if (block == "outputs")
        screen.outputs_block()->write_main_outputs();
    else
        screen.media_block()->write_media_params();
    settle();
    QStringList requests = s.requests();
    // The medium writes are padded with zeros after the value and its unit.
    for (int i = 0; i < requests.size() && i < sent.size(); ++i)
        requests[i] = requests[i].left(sent[i].size());
    QCOMPARE(requests, sent);
    QCOMPARE(s.lines(), lines);
    QCOMPARE(held.upper_range, 0.1234f);
    QCOMPARE(int(held.range_unit), 19);
    QCOMPARE(int(held.vortex_mode), 0);
}

// The coefficient's own write sends what the entry shows: the meter's value,
// with every bit, while the user has not changed it.
void TestBlockWrites::sensor_coefficient_goes_back_exactly()
{
    ScreenFixture<ElectromagExpReaderFrame, ElectromagExpDevice> s;
    s.meter.state().float_slots[1].value = 1.2345678f;
    ElectromagExpIdentityBlock *identity = s.screen->identity_block();
    identity->read_sensor_coeff();
    settle();
    QCOMPARE(identity->sensor_coeff_entry()->text(), QString("1.2345678"));
    s.mark();
    identity->write_sensor_coeff();
    settle();
    // Slot 1, the unit byte read just before, the value.
    QVERIFY2(s.requests().last().startsWith("133: 01 ") && s.requests().last().endsWith(float_hex(1.2345678f)),
             qPrintable(s.requests().join(" | ")));
    QCOMPARE(s.meter.state().float_slots[1].value, 1.2345678f);
}

QTEST_MAIN(TestBlockWrites)
#include "test_block_writes.moc"
