// The electromagnetic user screen against the simulated meter: what each block
// reads, writes and logs, and what reaches the instrument.
#include "devices/electromag_device.h"
#include "guis/choice_box.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_identity_block.h"
#include "guis/electromag_outputs_block.h"
#include "guis/log_pane.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "screen_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct UserScreen : ScreenFixture<ElectromagReaderFrame, ElectromagDevice> {
    UserScreen() { detect_as(QStringLiteral("Сорвел")); }
};

} // namespace

class TestElectromagGui : public QObject {
    Q_OBJECT
private slots:
    void read_sequence_reads_the_blocks_in_order();
    void read_sequence_ends_with_the_screen();
    void identity_block_read_data();
    void identity_block_read();
    void tag_write_data();
    void tag_write();
    void live_readings_data();
    void live_readings();
    void output_block_read_data();
    void output_block_read();
    void range_write_data();
    void range_write();
    void half_done_range_write_shows_what_the_meter_holds_data();
    void half_done_range_write_shows_what_the_meter_holds();
    void pulse_weight_write_data();
    void pulse_weight_write();
    void output_write_button_runs_both_halves();
    void extra_block_read_data();
    void extra_block_read();
    void extra_block_write_data();
    void extra_block_write();
};

void TestElectromagGui::read_sequence_reads_the_blocks_in_order()
{
    UserScreen s;
    QCOMPARE(s.screen->outputs_block()->lower_range_entry()->text(), QString("—"));   // until read
    s.screen->read_all();
    settle();
    QCOMPARE(s.meter.requests(), QStringList());   // nothing before the window is drawn
    QTRY_VERIFY(s.lines().contains("✅ Дополнительные параметры прочитаны"));
    QCOMPARE(s.meter.requests(), (QStringList{"132: 01", "13: ", "15: ", "128: 04", "128: 00", "128: 03",
                                              "132: 02", "128: 05"}));
    QCOMPARE(s.lines(), (QStringList{"✅ Информация о приборе прочитана", "✅ Диапазон прочитан",
                                     "✅ Цена импульса (прочитано): 0.01 м³", "✅ Демпфирование (прочитано): 3 сек",
                                     "✅ Направление (прочитано)", "✅ Отсечка (прочитано): 1.00%",
                                     "✅ Дополнительные параметры прочитаны"}));
    QCOMPARE(s.screen->identity_block()->model_label()->text(), QString("Модель: Сорвел"));
    QCOMPARE(s.screen->identity_block()->tag_entry()->text(), QString("FT-101"));
    QCOMPARE(s.screen->identity_block()->coefficient_label()->text(), QString("К-фактор: 1.0234"));
    QCOMPARE(s.screen->outputs_block()->lower_range_entry()->text(), QString("0.00"));
    QCOMPARE(s.screen->outputs_block()->upper_range_entry()->text(), QString("100.00"));
    QCOMPARE(s.screen->outputs_block()->unit_box()->text(), QString("м³/ч"));
    QCOMPARE(s.screen->extra_block()->empty_pipe_box()->text(), QString("вкл"));
    QCOMPARE(s.screen->readings_block()->table()->topLevelItemCount(), 0);
}

void TestElectromagGui::read_sequence_ends_with_the_screen()
{
    UserScreen s;
    s.screen->read_all();
    settle();
    QTRY_VERIFY(s.lines().contains("✅ Информация о приборе прочитана"));
    s.screen.reset();
    QTest::qWait(300);
    QCOMPARE(s.meter.requests(), (QStringList{"132: 01", "13: "}));
}

void TestElectromagGui::identity_block_read_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("tag_shown");
    QTest::addColumn<QString>("coefficient");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sent");
    const QStringList done{"✅ Информация о приборе прочитана"};
    const QStringList both{"132: 01", "13: "};
    QTest::newRow("instrument answers") << Faults{} << "FT-101" << "Модель: Сорвел" << "FT-101" << "К-фактор: 1.0234"
                                        << done << both;
    QTest::newRow("empty tag shows a dash") << Faults{} << "" << "Модель: Сорвел" << "—" << "К-фактор: 1.0234" << done
                                            << both;
    // A read that got nothing never ends with "✅".
    QTest::newRow("no coefficient")
        << Faults{Fault::mute(132)} << "FT-101" << "Модель: Сорвел" << "FT-101" << "К-фактор: —"
        << QStringList{"❌ Не удалось прочитать К-фактор", "⚠️ Информация о приборе прочитана не полностью"}
        << (unanswered("132: 01") << "13: ");
    QTest::newRow("no answer") << Faults{Fault::silent()} << "FT-101" << "Модель: Сорвел" << "—" << "К-фактор: —"
                               << QStringList{"❌ Не удалось прочитать К-фактор", "❌ Не удалось прочитать тег",
                                              "❌ Информация о приборе не прочитана"}
                               << unanswered("132: 01") + unanswered("13: ");
}

void TestElectromagGui::identity_block_read()
{
    QFETCH(Faults, faults);
    QFETCH(QString, tag);
    QFETCH(QString, model);
    QFETCH(QString, tag_shown);
    QFETCH(QString, coefficient);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sent);
    UserScreen s;
    s.meter.state().tag = tag;
    s.apply(faults);
    QTest::mouseClick(button_of(s.screen->identity_block(), "📥 Прочитать"), Qt::LeftButton);
    settle();
    QCOMPARE(s.meter.requests(), sent);
    QCOMPARE(s.screen->identity_block()->model_label()->text(), model);
    QCOMPARE(s.screen->identity_block()->tag_entry()->text(), tag_shown);
    QCOMPARE(s.screen->identity_block()->coefficient_label()->text(), coefficient);
    QCOMPARE(s.lines(), lines);
}

void TestElectromagGui::tag_write_data()
{
    QTest::addColumn<bool>("read_first");
    QTest::addColumn<Faults>("faults");   // applied after the read
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tag_after");

    // Tag "FT-7" and descriptor "123456" packed, then the date read: 14.03.2024.
    const QString tag_18 = "18: 19 4b 77 82 08 20 c7 2c f4 d7 68 20 82 08 20 82 08 20 0e 03 7c";
    QTest::newRow("after a read, lower case")
        << true << Faults{} << "ft-7" << QStringList{tag_18}
        << QStringList{"ℹ️ Тег переведён в верхний регистр: «FT-7»", "✅ Тег записан: FT-7"} << "FT-7";
    QTest::newRow("without a read the descriptor and date are read first")
        << false << Faults{} << "FT-7" << QStringList{"13: ", tag_18} << QStringList{"✅ Тег записан: FT-7"} << "FT-7";
    QTest::newRow("without a read and without an answer nothing is written")
        << false << Faults{Fault::silent()} << "FT-7" << unanswered("13: ")
        << QStringList{"❌ Тег не записан: не удалось прочитать дескриптор и дату прибора"} << "FT-101";
    QTest::newRow("write protected")
        << true << Faults{Fault::response_code(18, 7)} << "FT-7" << QStringList{tag_18}
        << QStringList{"❌ Не удалось записать тег: защита от записи (код 7)"} << "FT-101";
    QTest::newRow("access restricted")
        << true << Faults{Fault::response_code(18, 16)} << "FT-7" << QStringList{tag_18}
        << QStringList{"❌ Не удалось записать тег: доступ ограничен (код 16)"} << "FT-101";
    QTest::newRow("no answer to the write")
        << true << Faults{Fault::mute(18)} << "FT-7" << QStringList{tag_18, tag_18, tag_18}
        << QStringList{"❌ Не удалось записать тег: прибор не ответил"} << "FT-101";
    QTest::newRow("Cyrillic letter")
        << true << Faults{} << "FT-1Б" << QStringList{}
        << QStringList{"❌ Тег не записан: символ «Б» прибор сохранить не может (допустимы латинские буквы, цифры и знаки)"}
        << "FT-101";
    QTest::newRow("the dash of a tag never read")
        << false << Faults{} << "—" << QStringList{}
        << QStringList{"❌ Тег не записан: символ «—» прибор сохранить не может (допустимы латинские буквы, цифры и знаки)"}
        << "FT-101";
    QTest::newRow("empty") << true << Faults{} << "   " << QStringList{}
                           << QStringList{"⚠️ Тег пустой — записывать нечего"} << "FT-101";
}

void TestElectromagGui::tag_write()
{
    QFETCH(bool, read_first);
    QFETCH(Faults, faults);
    QFETCH(QString, entry);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, lines);
    QFETCH(QString, tag_after);
    UserScreen s;
    if (read_first)
        s.screen->read_device_info();
    settle();
    s.apply(faults);
    s.mark();
    s.screen->identity_block()->tag_entry()->setText(entry);
    QTest::mouseClick(button_of(s.screen->identity_block(), "💾 Записать"), Qt::LeftButton);
    settle();
    QCOMPARE(s.requests(), sent);
    QCOMPARE(s.lines(), lines);
    QCOMPARE(s.meter.state().tag.trimmed(), tag_after);
    QCOMPARE(s.meter.state().descriptor.trimmed(), QString("123456"));
    const sim::State &kept = s.meter.state();
    QCOMPARE((QList<int>{kept.day, kept.month, kept.year}), (QList<int>{14, 3, 124}));   // the date read
}

void TestElectromagGui::live_readings_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("values") << Faults{}
                            << QStringList{"Текущий расход: 25.00 м³/ч", "Объём прямого потока: 12500.00 м³",
                                           "Объём обратного потока: 154.32 м³",
                                           "Разница накопленных объёмов: 12345.68 м³", "Ток: 8.00 мА"}
                            << "✅ Текущие показания успешно прочитаны" << QStringList{"3: "};
    QTest::newRow("no answer empties the table") << Faults{Fault::silent()} << QStringList{}
                                                 << "❌ Не удалось прочитать текущие значения" << unanswered("3: ");
}

void TestElectromagGui::live_readings()
{
    QFETCH(Faults, faults);
    QFETCH(QStringList, rows);
    QFETCH(QString, line);
    QFETCH(QStringList, sent);
    UserScreen s;
    s.screen->readings_block()->read_current_values();   // the table holds rows before the one that matters
    settle();
    s.apply(faults);
    s.mark();
    QTest::mouseClick(button_of(s.screen->readings_block(), "📥 Прочитать"), Qt::LeftButton);
    settle();
    QCOMPARE(s.screen->readings_block()->table()->rows(), rows);
    QCOMPARE(s.lines(), QStringList{line});
    QCOMPARE(s.requests(), sent);
}

void TestElectromagGui::output_block_read_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("unit_shown");
    QTest::addColumn<QString>("upper_shown");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sent");
    const QStringList both{"15: ", "128: 04"};
    QTest::newRow("instrument answers") << Faults{} << 19 << "м³/ч" << "100.00"
                                        << QStringList{"✅ Диапазон прочитан", "✅ Цена импульса (прочитано): 0.01 м³"}
                                        << both;
    QTest::newRow("a unit outside the list") << Faults{} << 121 << "н.м³/ч" << "100.00"
                                             << QStringList{"✅ Диапазон прочитан", "✅ Цена импульса (прочитано): 0.01 м³"}
                                             << both;
    QTest::newRow("no answer leaves the fields") << Faults{Fault::silent()} << 19 << "м³/ч" << ""
                                                 << QStringList{"❌ Не удалось прочитать Основные параметры",
                                                                "⚠️ Не удалось прочитать цену импульса"}
                                                 << unanswered("15: ") + unanswered("128: 04");
}

void TestElectromagGui::output_block_read()
{
    QFETCH(Faults, faults);
    QFETCH(int, unit);
    QFETCH(QString, unit_shown);
    QFETCH(QString, upper_shown);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sent);
    UserScreen s;
    s.meter.state().range_unit = static_cast<quint8>(unit);
    s.apply(faults);
    QTest::mouseClick(button_of(s.screen->outputs_block(), "📥 Прочитать"), Qt::LeftButton);
    settle();
    QCOMPARE(s.meter.requests(), sent);
    QCOMPARE(s.screen->outputs_block()->unit_box()->text(), unit_shown);
    QCOMPARE(s.screen->outputs_block()->upper_range_entry()->text(), upper_shown);
    QCOMPARE(s.screen->outputs_block()->pulse_price_box()->text(), QString(faults.isEmpty() ? "0.01 м³" : "—"));
    QCOMPARE(s.lines(), lines);
}

void TestElectromagGui::range_write_data()
{
    QTest::addColumn<int>("unit_read");     // 0: no read, the drop-down as built
    QTest::addColumn<QString>("pick");      // a label picked from the list afterwards, or none
    QTest::addColumn<QString>("upper");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("waited");
    QTest::addColumn<QStringList>("lines");

    const QString range_100 = "35: 13 42 c8 00 00 00 00 00 00";
    // Before any read the unit is sent, and the lower range value is read
    // once the unit is taken, so that command 35 carries it back as held.
    QTest::newRow("written as entered")
        << 0 << "" << "100" << Faults{} << QStringList{"44: 13", "15: ", range_100} << true
        << QStringList{"✅ Диапазон записан: 0 … 100.00 м³/ч"};
    QTest::newRow("a picked unit is sent with the list's code")
        << 0 << "л/с" << "12.5" << Faults{} << QStringList{"44: 18", "15: ", "35: 18 41 48 00 00 00 00 00 00"} << true
        << QStringList{"✅ Диапазон записан: 0 … 12.50 л/с"};
    QTest::newRow("a label of two codes keeps the code read")
        << 188 << "" << "100" << Faults{Fault::response_code(44, 0), Fault::response_code(35, 0)}
        << QStringList{"35: bc 42 c8 00 00 00 00 00 00"} << false
        << QStringList{"✅ Диапазон записан: 0 … 100.00 н.м³/ч"};
    QTest::newRow("the first of the two codes too")
        << 121 << "" << "100" << Faults{Fault::response_code(44, 0), Fault::response_code(35, 0)}
        << QStringList{"35: 79 42 c8 00 00 00 00 00 00"} << false
        << QStringList{"✅ Диапазон записан: 0 … 100.00 н.м³/ч"};
    QTest::newRow("a code without a label goes back as read")
        << 56 << "" << "100" << Faults{Fault::response_code(44, 0), Fault::response_code(35, 0)}
        << QStringList{"35: 38 42 c8 00 00 00 00 00 00"} << false
        << QStringList{"✅ Диапазон записан: 0 … 100.00 неизвестно (56)"};
    QTest::newRow("zero") << 0 << "" << "0" << Faults{} << QStringList{} << false
                          << QStringList{"❌ Некорректное значение диапазона: Верхний предел должен быть > 0"};
    QTest::newRow("negative") << 0 << "" << "-5" << Faults{} << QStringList{} << false
                              << QStringList{"❌ Некорректное значение диапазона: Верхний предел должен быть > 0"};
    QTest::newRow("comma beside a point") << 0 << "" << "1,2.5" << Faults{} << QStringList{} << false
                           << QStringList{"❌ Некорректное значение диапазона: «1,2.5» не является числом"};
    QTest::newRow("infinity") << 0 << "" << "inf" << Faults{} << QStringList{} << false
                              << QStringList{"❌ Некорректное значение диапазона: «inf» не является числом"};
    QTest::newRow("beyond single precision: refused before the unit")
        << 0 << "" << "1e39" << Faults{} << QStringList{} << false
        << QStringList{"❌ Некорректное значение диапазона: «1e39» не является числом"};
    QTest::newRow("unit refused: no wait, no range")
        << 0 << "" << "100" << Faults{Fault::response_code(44, 7)} << QStringList{"44: 13"} << false
        << QStringList{"❌ Единица диапазона не записана: защита от записи (код 7)"};
    QTest::newRow("unit unanswered: no wait, no range")
        << 0 << "" << "100" << Faults{Fault::mute(44)} << unanswered("44: 13") << false
        << QStringList{"❌ Единица диапазона не записана: прибор не ответил"};
    // The unit taken and the range not: the fields show what the instrument
    // holds. The unit did not change unless one other than the unit read was
    // taken; a unit never read is not said to have changed.
    const QStringList read_back{"↻ Перечитываю диапазон…", "✅ Диапазон прочитан"};
    QTest::newRow("range refused")
        << 0 << "" << "100" << Faults{Fault::response_code(35, 16)} << QStringList{"44: 13", "15: ", range_100, "15: "}
        << true << QStringList{"❌ Диапазон не записан: доступ ограничен (код 16)"} + read_back;
    QTest::newRow("range refused in the unit read")
        << 19 << "" << "120" << Faults{Fault::response_code(35, 16)}
        << QStringList{"35: 13 42 f0 00 00 00 00 00 00", "15: "} << false
        << QStringList{"❌ Диапазон не записан: доступ ограничен (код 16)"} + read_back;
    QTest::newRow("range refused in a unit other than the one read")
        << 24 << "м³/ч" << "100" << Faults{Fault::response_code(35, 16)} << QStringList{"44: 13", range_100, "15: "}
        << true
        << QStringList{"❌ Диапазон не записан: доступ ограничен (код 16)"} + read_back
               + QStringList{"⚠️ Единица диапазона сменилась на «м³/ч», а диапазон не записан: "
                             "поля показывают то, что держит прибор"};
    QTest::newRow("range beyond the sensor")
        << 0 << "" << "300" << Faults{} << QStringList{"44: 13", "15: ", "35: 13 43 96 00 00 00 00 00 00", "15: "}
        << true
        << QStringList{"❌ Диапазон не записан: верхняя граница диапазона слишком велика (код 11)"} + read_back;
    QTest::newRow("range unanswered")
        << 0 << "" << "100" << Faults{Fault::mute(35)}
        << QStringList{"44: 13", "15: "} + unanswered(range_100) + QStringList{"15: "}
        << true
        << QStringList{"❌ Диапазон не записан: прибор не ответил"} + read_back;
    QTest::newRow("range with a warning")
        << 0 << "" << "100" << Faults{Fault::response_code(35, 8)} << QStringList{"44: 13", "15: ", range_100} << true
        << QStringList{"✅ Диапазон записан: 0 … 100.00 м³/ч", "⚠️ предупреждение: установлено ближайшее допустимое значение (код 8)"};
}

void TestElectromagGui::range_write()
{
    QFETCH(int, unit_read);
    QFETCH(QString, pick);
    QFETCH(QString, upper);
    QFETCH(Faults, faults);
    QFETCH(QStringList, sent);
    QFETCH(bool, waited);
    QFETCH(QStringList, lines);
    UserScreen s;
    ElectromagOutputsBlock *block = s.screen->outputs_block();
    if (unit_read) {
        s.meter.state().range_unit = static_cast<quint8>(unit_read);
        block->read_settings();
        settle();
    }
    if (!pick.isEmpty())
        emit block->unit_box()->activated(block->unit_box()->findText(pick));
    s.apply(faults);
    s.mark();
    block->upper_range_entry()->setText(upper);
    block->write_settings();
    settle();
    QCOMPARE(s.requests(), sent);
    // The pause comes between the two commands, and only when the unit was taken.
    QCOMPARE(s.requests_at_wait, waited ? QStringList{sent.first()} : QStringList{});
    QCOMPARE(s.lines(), lines);
}

void TestElectromagGui::half_done_range_write_shows_what_the_meter_holds_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("range_tries");
    QTest::newRow("range refused") << Faults{Fault::response_code(35, 16)} << 1;
    QTest::newRow("range unanswered") << Faults{Fault::mute(35)} << 3;
}

void TestElectromagGui::half_done_range_write_shows_what_the_meter_holds()
{
    QFETCH(Faults, faults);
    QFETCH(int, range_tries);
    UserScreen s;
    ElectromagOutputsBlock *block = s.screen->outputs_block();
    block->read_settings();
    settle();
    emit block->unit_box()->activated(block->unit_box()->findText("л/с"));
    block->upper_range_entry()->setText("12.5");
    s.apply(faults);
    s.mark();
    QTest::mouseClick(button_of(block, "💾 Записать"), Qt::LeftButton);
    settle();
    // The instrument took the unit and converted its old range into it.
    const sim::State &held = s.meter.state();
    QCOMPARE(int(held.range_unit), 24);
    QVERIFY(qAbs(held.upper_range - 100.0f / 3.6f) < 0.01f);
    QCOMPARE(block->unit_box()->text(), QString("л/с"));
    // With the digits that give the meter's value back (100 m³/h in l/s).
    QCOMPARE(block->upper_range_entry()->text(), QString("27.777779"));
    QVERIFY(s.lines().contains("⚠️ Единица диапазона сменилась на «л/с», а диапазон не записан: "
                                   "поля показывают то, что держит прибор"));
    QCOMPARE(s.requests().mid(0, 2 + range_tries),
             QStringList{"44: 18"} + QStringList(range_tries, "35: 18 41 48 00 00 00 00 00 00") + QStringList{"15: "});
}

void TestElectromagGui::pulse_weight_write_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("code_after");
    const QString unchanged = "ℹ️ Цена импульса не менялась";
    QTest::newRow("equal: nothing sent") << "0.01 м³" << Faults{} << QStringList{"128: 04"}
        << QStringList{unchanged} << 5;
    QTest::newRow("differs") << "1 Литр" << Faults{} << QStringList{"128: 04", "129: 04 03"}
                             << QStringList{"✳️ Цена импульса: 0.01 м³ → 1 Литр"} << 3;
    QTest::newRow("never read")
        << "—" << Faults{} << QStringList{}
        << QStringList{"⚠️ Неизвестное значение цены импульса: —", unchanged} << 5;
    QTest::newRow("unknown code shown")
        << "неизвестно (0)" << Faults{} << QStringList{}
        << QStringList{"⚠️ Неизвестное значение цены импульса: неизвестно (0)", unchanged} << 5;
    QTest::newRow("no answer") << "1 Литр" << Faults{Fault::silent()} << unanswered("128: 04")
                               << QStringList{"⚠️ Не удалось прочитать текущую цену импульса", unchanged} << 5;
    QTest::newRow("write protected")
        << "1 Литр" << Faults{Fault::response_code(129, 7)} << QStringList{"128: 04", "129: 04 03"}
        << QStringList{"❌ Цена импульса не записана: защита от записи (код 7)", unchanged} << 5;
    QTest::newRow("access restricted")
        << "1 Литр" << Faults{Fault::response_code(129, 16)} << QStringList{"128: 04", "129: 04 03"}
        << QStringList{"❌ Цена импульса не записана: доступ ограничен (код 16)", unchanged} << 5;
    QTest::newRow("write unanswered")
        << "1 Литр" << Faults{Fault::mute(129)} << QStringList{"128: 04"} + unanswered("129: 04 03")
        << QStringList{"❌ Цена импульса не записана: прибор не ответил", unchanged} << 5;
}

void TestElectromagGui::pulse_weight_write()
{
    QFETCH(QString, wanted);
    QFETCH(Faults, faults);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, lines);
    QFETCH(int, code_after);
    UserScreen s;
    s.apply(faults);
    s.screen->outputs_block()->pulse_price_box()->set_text(wanted);
    s.screen->outputs_block()->write_output_params();
    settle();
    QCOMPARE(s.meter.requests(), sent);
    QCOMPARE(s.lines(), lines);
    QCOMPARE(int(s.meter.state().byte_slots[4]), code_after);
}

void TestElectromagGui::output_write_button_runs_both_halves()
{
    UserScreen s;
    ElectromagOutputsBlock *block = s.screen->outputs_block();
    block->upper_range_entry()->setText("abc");
    block->pulse_price_box()->set_text("0.1 м³");
    QTest::mouseClick(button_of(block, "💾 Записать"), Qt::LeftButton);
    settle();
    QCOMPARE(s.meter.requests(), (QStringList{"128: 04", "129: 04 06"}));
    QCOMPARE(s.lines(), (QStringList{"❌ Некорректное значение диапазона: «abc» не является числом",
                                     "✳️ Цена импульса: 0.01 м³ → 0.1 м³"}));
}

void TestElectromagGui::extra_block_read_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("damping");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("empty_pipe");
    QTest::addColumn<QStringList>("shown");   // damping, direction, cut-off, empty pipe
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sent");
    const QStringList four{"128: 00", "128: 03", "132: 02", "128: 05"};
    QTest::newRow("factory values")
        << Faults{} << 2 << 0 << 1 << QStringList{"3", "прямое", "1.00", "вкл"}
        << QStringList{"✅ Демпфирование (прочитано): 3 сек", "✅ Направление (прочитано)",
                       "✅ Отсечка (прочитано): 1.00%", "✅ Дополнительные параметры прочитаны"}
        << four;
    QTest::newRow("codes outside the tables")
        << Faults{} << 11 << 2 << 2 << QStringList{"неизвестно (11)", "обратное", "1.00", "выкл"}
        << QStringList{"✅ Демпфирование (прочитано): неизвестно (11) сек", "✅ Направление (прочитано)",
                       "✅ Отсечка (прочитано): 1.00%", "✅ Дополнительные параметры прочитаны"}
        << four;
    QTest::newRow("no answer")
        << Faults{Fault::silent()} << 2 << 0 << 1 << QStringList{"—", "—", "", "—"}
        << QStringList{"⚠️ Не удалось прочитать время демпфирования", "⚠️ Не удалось прочитать направление потока",
                       "⚠️ Не удалось прочитать отсечку малых расходов (пустой объект)",
                       "⚠️ Не удалось прочитать 'Диагностика пустой трубы'", "❌ Дополнительные параметры не прочитаны"}
        << unanswered("128: 00") + unanswered("128: 03") + unanswered("132: 02") + unanswered("128: 05");
    QTest::newRow("no cut-off")
        << Faults{Fault::mute(132)} << 2 << 0 << 1 << QStringList{"3", "прямое", "", "вкл"}
        << QStringList{"✅ Демпфирование (прочитано): 3 сек", "✅ Направление (прочитано)",
                       "⚠️ Не удалось прочитать отсечку малых расходов (пустой объект)",
                       "⚠️ Дополнительные параметры прочитаны не полностью"}
        << QStringList{"128: 00", "128: 03"} + unanswered("132: 02") + QStringList{"128: 05"};
}

void TestElectromagGui::extra_block_read()
{
    QFETCH(Faults, faults);
    QFETCH(int, damping);
    QFETCH(int, direction);
    QFETCH(int, empty_pipe);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sent);
    UserScreen s;
    s.meter.state().byte_slots[0] = static_cast<quint8>(damping);
    s.meter.state().byte_slots[3] = static_cast<quint8>(direction);
    s.meter.state().byte_slots[5] = static_cast<quint8>(empty_pipe);
    s.apply(faults);
    ElectromagExtraBlock *block = s.screen->extra_block();
    QTest::mouseClick(button_of(block, "📥 Прочитать"), Qt::LeftButton);
    settle();
    QCOMPARE(s.meter.requests(), sent);
    QCOMPARE((QStringList{block->damping_box()->text(), block->direction_box()->text(), block->cutoff_entry()->text(),
                          block->empty_pipe_box()->text()}),
             shown);
    QCOMPARE(s.lines(), lines);
}

void TestElectromagGui::extra_block_write_data()
{
    QTest::addColumn<bool>("read_first");
    QTest::addColumn<QStringList>("wanted");   // damping, direction, cut-off, empty pipe
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("reads");   // what the instrument holds, read before the writes

    const QStringList all_changed{"10", "обратное", "1,5", "выкл"};
    const QStringList reads{"128: 03", "132: 02", "128: 00", "128: 05"};
    const QStringList all_writes{"129: 03 01", "133: 02 39 3f c0 00 00", "129: 00 06", "129: 05 00"};
    QTest::newRow("as read: nothing to write")
        << true << QStringList{} << Faults{} << QStringList{} << QStringList{"ℹ️ Изменений нет — записывать нечего"}
        << QStringList{};
    QTest::newRow("all four differ")
        << true << all_changed << Faults{} << all_writes
        << QStringList{"✳️ Направление потока: прямое → обратное", "✳️ Отсечка: 1.00% → 1.50%",
                       "✳️ Демпфирование: 3 → 10 сек", "✳️ Пустая труба: вкл → выкл", "✅ Записано параметров: 4"} << reads;
    QTest::newRow("cut-off within the tolerance")
        << true << QStringList{"", "", "1.0005", ""} << Faults{} << QStringList{}
        << QStringList{"ℹ️ Изменений нет — записывать нечего"} << QStringList{"132: 02"};
    QTest::newRow("cut-off beyond the tolerance")
        << true << QStringList{"", "", "1.002", ""} << Faults{} << QStringList{"133: 02 39 3f 80 41 89"}
        << QStringList{"✳️ Отсечка: 1.00% → 1.002%", "✅ Записано параметров: 1"} << QStringList{"132: 02"};
    QTest::newRow("fields never read are left out")
        << false << QStringList{"", "", "", ""} << Faults{} << QStringList{}
        << QStringList{"ℹ️ Изменений нет — записывать нечего"} << QStringList{};
    QTest::newRow("no answer")
        << true << all_changed << Faults{Fault::silent()} << QStringList{}
        << QStringList{"ℹ️ Изменений нет — записывать нечего"}
        << unanswered("128: 03") + unanswered("132: 02") + unanswered("128: 00") + unanswered("128: 05");
    QTest::newRow("byte slots write protected")
        << true << all_changed << Faults{Fault::response_code(129, 7)} << all_writes
        << QStringList{"❌ Направление потока не записано: защита от записи (код 7)", "✳️ Отсечка: 1.00% → 1.50%",
                       "❌ Демпфирование не записано: защита от записи (код 7)",
                       "❌ 'Диагностика пустой трубы' не записана: защита от записи (код 7)", "✅ Записано параметров: 1"} << reads;
    QTest::newRow("every write restricted")
        << true << all_changed << Faults{Fault::response_code(129, 16), Fault::response_code(133, 16)} << all_writes
        << QStringList{"❌ Направление потока не записано: доступ ограничен (код 16)",
                       "❌ Отсечка не записана: доступ ограничен (код 16)", "❌ Демпфирование не записано: доступ ограничен (код 16)",
                       "❌ 'Диагностика пустой трубы' не записана: доступ ограничен (код 16)", "❌ Параметры не записаны"} << reads;
    QTest::newRow("writes unanswered")
        << true << QStringList{"", "обратное", "", ""} << Faults{Fault::mute(129)} << unanswered("129: 03 01")
        << QStringList{"❌ Направление потока не записано: прибор не ответил", "❌ Параметры не записаны"}
        << QStringList{"128: 03"};
}

void TestElectromagGui::extra_block_write()
{
    QFETCH(bool, read_first);
    QFETCH(QStringList, wanted);
    QFETCH(Faults, faults);
    QFETCH(QStringList, writes);
    QFETCH(QStringList, reads);
    QFETCH(QStringList, lines);
    UserScreen s;
    ElectromagExtraBlock *block = s.screen->extra_block();
    if (read_first)
        block->read_extra_params();
    settle();
    if (!wanted.isEmpty()) {
        if (!wanted[0].isEmpty())
            block->damping_box()->set_text(wanted[0]);
        if (!wanted[1].isEmpty())
            block->direction_box()->set_text(wanted[1]);
        if (!wanted[2].isEmpty())
            block->cutoff_entry()->setText(wanted[2]);
        if (!wanted[3].isEmpty())
            block->empty_pipe_box()->set_text(wanted[3]);
    }
    s.apply(faults);
    s.mark();
    QTest::mouseClick(button_of(block, "💾 Записать"), Qt::LeftButton);
    settle();
    // Reads of what the instrument holds of what the user changed, then only
    // the writes of what differs.
    QCOMPARE(s.requests(), reads + writes);
    QCOMPARE(s.lines(), lines);
}

QTEST_MAIN(TestElectromagGui)
#include "test_electromag_gui.moc"
