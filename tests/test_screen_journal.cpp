// Every write a screen's block makes goes on the journal of changes in the
// screen's words: the value's label, the value as the block last read it
// (or «не прочитано») and the value sent, with the command that carried it
// and what became of it.

#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/journal_context.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/choice_box.h"
#include "guis/commissioning_block.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_exp_identity_block.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_identity_block.h"
#include "guis/electromag_outputs_block.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_exp_identity_block.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_identity_block.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "journal/journal_reader.h"
#include "journal/write_journal.h"
#include "support/screen_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <map>

namespace {

// The field a label of the screen names (its buddy), given the text the test types or picks.
void set_field(QWidget *screen, const QString &label, const QString &text)
{
    for (QLabel *shown : screen->findChildren<QLabel *>()) {
        if (shown->text() != label || !shown->buddy())
            continue;
        if (auto *entry = qobject_cast<QLineEdit *>(shown->buddy()))
            entry->setText(text);
        else if (auto *box = qobject_cast<ChoiceBox *>(shown->buddy()))
            box->set_text(text);
        else
            qFatal("the field of %s is neither an entry nor a drop-down", qPrintable(label));
        return;
    }
    qFatal("no field labelled %s", qPrintable(label));
}

// A screen on a simulated meter whose driver writes to a journal of its own.
template <typename Screen, typename Driver>
struct JournaledScreen : ScreenFixture<Screen, Driver> {
    explicit JournaledScreen(DriverClass family)
    {
        this->detect_as(QStringLiteral("Прибор"));
        DeviceIdentity identity;
        identity.model = QStringLiteral("Прибор");
        this->meter.device->journal =
            journal_context(journal, QStringLiteral("сервисный"), QStringLiteral("COM7"), family, identity);
    }

    // "label | old | new | command | outcome" of each record.
    QStringList records() const
    {
        QStringList lines;
        JournalReader(journal->path()).read([&lines](const JournalRecord &r) {
            lines << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                         .arg(r.intent.label, old_value_text(r), r.intent.new_value, QString::number(r.intent.command),
                              outcome_text(r));
            return true;
        });
        return lines;
    }

    QTemporaryDir dir;
    std::shared_ptr<WriteJournal> journal = std::make_shared<WriteJournal>(dir.filePath(QStringLiteral("j.jsonl")));
};

using Steps = std::map<QString, std::function<void()>>;

// Runs the named step of a table row; a name not in `steps` is a fault of the table.
void run(const Steps &steps, const QString &name)
{
    const auto it = steps.find(name);
    if (it == steps.end())
        qFatal("no step %s", qPrintable(name));
    it->second();
    settle();
}

// The row of the test's table on the screen: its read, the fields typed, the
// faults, its write; then the journal holds just the records expected.
template <typename Fixture>
void check_row(Fixture &f, const Steps &reads, const Steps &writes)
{
    QFETCH(QString, read);
    QFETCH(QStringList, fields);
    QFETCH(QString, write);
    QFETCH(Faults, faults);
    QFETCH(QStringList, expected);
    run(reads, read);
    for (const QString &field : fields)
        set_field(f.screen.get(), field.section('=', 0, 0), field.section('=', 1));
    f.apply(faults);
    run(writes, write);
    QCOMPARE(f.records(), expected);
}

} // namespace

class TestScreenJournal : public QObject {
    Q_OBJECT

private slots:
    void electromag_service_writes_data();
    void electromag_service_writes();
    void vortex_service_writes_data();
    void vortex_service_writes();
    void user_screen_tag_writes_data();
    void user_screen_tag_writes();
    void range_write_outlives_its_screen_data();
    void range_write_outlives_its_screen();

private:
    static void add_columns()
    {
        QTest::addColumn<QString>("read");        // the block's read first, or "" for none
        QTest::addColumn<QStringList>("fields");   // "label=text" typed or picked after it
        QTest::addColumn<QString>("write");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<QStringList>("expected");
    }
};

void TestScreenJournal::electromag_service_writes_data()
{
    add_columns();
    QTest::newRow("tag and descriptor, read first")
        << "identity" << QStringList{"Тег (позиция):=FT-202"} << "tag" << Faults{}
        << QStringList{"Тег и дескриптор | «FT-101», «123456» | «FT-202», «123456» | 18 | выполнено"};
    QTest::newRow("tag never read: the held descriptor is read, the old pair is not known")
        << "" << QStringList{"Тег (позиция):=FT-202"} << "tag" << Faults{}
        << QStringList{"Тег и дескриптор | не прочитано | «FT-202», «123456» | 18 | выполнено"};
    QTest::newRow("long tag refused by a write-protected meter")
        << "identity" << QStringList{"Длинная метка:=PUMP HOUSE 2"} << "long tag"
        << Faults{Fault::response_code(22, 7)}
        << QStringList{"Длинная метка | Sorvel FT-101 water inlet | PUMP HOUSE 2 | 22 | отказ: защита от записи (код 7)"};
    QTest::newRow("message unanswered")
        << "identity" << QStringList{"Сообщение:=CHECKED"} << "message" << Faults{Fault::mute(17)}
        << QStringList{"Сообщение | SORVEL DN100 LINE 1 | CHECKED | 17 | нет ответа"};
    QTest::newRow("sensor coefficient")
        << "identity" << QStringList{"К-фактор:=1.25"} << "coefficient" << Faults{}
        << QStringList{"К-фактор | 1.0234 | 1.25 | 133 | выполнено"};
    QTest::newRow("range in the unit held: command 35 alone")
        << "outputs" << QStringList{"Макс. расход (20 мА):=120"} << "outputs" << Faults{}
        << QStringList{"Диапазон | 100.00 м³/ч | 120.00 м³/ч | 35 | выполнено"};
    QTest::newRow("range typed before any read")
        << "" << QStringList{"Макс. расход (20 мА):=120"} << "outputs" << Faults{}
        << QStringList{"Диапазон | не прочитано | 120.00 м³/ч | 44 | выполнено",
                       "Диапазон | не прочитано | 120.00 м³/ч | 35 | выполнено"};
    QTest::newRow("flow direction and cut-off: what the meter held before the write")
        << "" << QStringList{"Направление потока:=обратное", "Отсечка малых расходов:=2.5"} << "extra" << Faults{}
        << QStringList{"Направление потока | прямое | обратное | 129 | выполнено",
                       "Отсечка малых расходов | 1.00 % от диапазона | 2.50 % от диапазона | 133 | выполнено"};
    QTest::newRow("configuration changed flag")
        << "identity" << QStringList{} << "flag" << Faults{}
        << QStringList{"Флаг «конфигурация изменена» | сброшен | сброшен | 38 | выполнено"};
}

void TestScreenJournal::electromag_service_writes()
{
    JournaledScreen<ElectromagExpReaderFrame, ElectromagExpDevice> f(DriverClass::Electromag);
    ElectromagExpReaderFrame *s = f.screen.get();
    const Steps reads{{"", [] {}},
                      {"identity", [s] { s->identity_block()->read_device_info(); }},
                      {"outputs", [s] { s->outputs_block()->read_settings(); }}};
    const Steps writes{{"tag", [s] { s->identity_block()->write_tag_serial(); }},
                       {"long tag", [s] { s->identity_block()->write_long_tag(); }},
                       {"message", [s] { s->identity_block()->write_message(); }},
                       {"coefficient", [s] { s->identity_block()->write_sensor_coeff(); }},
                       {"outputs", [s] { s->outputs_block()->write_main_outputs(); }},
                       {"extra", [s] { s->extra_block()->write_extra_params(); }},
                       {"flag", [s] { s->commissioning_block()->reset_configuration_changed(); }}};
    check_row(f, reads, writes);
}

void TestScreenJournal::vortex_service_writes_data()
{
    add_columns();
    QTest::newRow("tag and descriptor")
        << "identity" << QStringList{"Тег (позиция):=FV-300"} << "tag" << Faults{}
        << QStringList{"Тег и дескриптор | «FV-205», «173916» | «FV-300», «173916» | 18 | выполнено"};
    QTest::newRow("range and damping")
        << "outputs" << QStringList{"Макс. расход (20 мА):=70", "Время демпфирования:=3"} << "outputs" << Faults{}
        << QStringList{"Диапазон | 60.00 м³/ч | 70.00 м³/ч | 35 | выполнено",
                       "Демпфирование | 5.00 сек | 3.00 сек | 34 | выполнено"};
    QTest::newRow("liquid density: the mode the meter holds is not written again")
        << "media" << QStringList{"Плотность жидкости:=0.85"} << "media" << Faults{}
        << QStringList{"Плотность жидкости | 0.998 г/см³ | 0.85 г/см³ | 149 | выполнено"};
    QTest::newRow("measuring mode picked")
        << "media" << QStringList{"Режим измерения:=Газ, объёмный расход"} << "media" << Faults{}
        << QStringList{"Режим измерения | Жидкость, объёмный расход | Газ, объёмный расход | 149 | выполнено"};
    QTest::newRow("density refused")
        << "media" << QStringList{"Плотность жидкости:=0.85"} << "media" << Faults{Fault::response_code(149, 16)}
        << QStringList{"Плотность жидкости | 0.998 г/см³ | 0.85 г/см³ | 149 | отказ: доступ ограничен (код 16)"};
}

void TestScreenJournal::vortex_service_writes()
{
    JournaledScreen<VortexExpReaderFrame, VortexExpDevice> f(DriverClass::Vortex);
    VortexExpReaderFrame *s = f.screen.get();
    const Steps reads{{"identity", [s] { s->identity_block()->read_device_info(); }},
                      {"outputs", [s] { s->outputs_block()->read_settings(); }},
                      {"media", [s] { s->media_block()->read_media_params(); }}};
    const Steps writes{{"tag", [s] { s->identity_block()->write_tag_serial(); }},
                       {"outputs", [s] { s->outputs_block()->write_main_outputs(); }},
                       {"media", [s] { s->media_block()->write_media_params(); }}};
    check_row(f, reads, writes);
}

void TestScreenJournal::user_screen_tag_writes_data()
{
    QTest::addColumn<bool>("vortex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("electromagnetic") << false << "NEW-1" << "Тег | FT-101 | NEW-1 | 18 | выполнено";
    QTest::newRow("vortex") << true << "NEW-1" << "Тег | FV-205 | NEW-1 | 18 | выполнено";
    // The entry takes the 8 characters the meter keeps, and the meter keeps them in upper case.
    QTest::newRow("electromagnetic, long and in lower case")
        << false << "qwertyuiopas" << "Тег | FT-101 | QWERTYUI | 18 | выполнено";
    QTest::newRow("vortex, long and in lower case")
        << true << "qwertyuiopas" << "Тег | FV-205 | QWERTYUI | 18 | выполнено";
}

// The user screens write the tag alone; the value typed over the one read is the new value, not the old.
void TestScreenJournal::user_screen_tag_writes()
{
    QFETCH(bool, vortex);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QStringList records;
    if (vortex) {
        JournaledScreen<VortexReaderFrame, VortexDevice> f(DriverClass::Vortex);
        f.screen->identity_block()->read_device_info();
        settle();
        set_field(f.screen.get(), "Тег (позиция):", typed);
        f.screen->identity_block()->write_tag();
        settle();
        records = f.records();
    } else {
        JournaledScreen<ElectromagReaderFrame, ElectromagDevice> f(DriverClass::Electromag);
        f.screen->identity_block()->read_device_info();
        settle();
        set_field(f.screen.get(), "Тег (позиция):", typed);
        f.screen->identity_block()->write_tag();
        settle();
        records = f.records();
    }
    QCOMPARE(records, QStringList{expected});
}

void TestScreenJournal::range_write_outlives_its_screen_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<float>("upper_held");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("range taken") << Faults{} << QList<int>{44, 35} << 30.0f
                                 << QStringList{"Диапазон | 100.00 м³/ч | 30.00 л/с | 44 | выполнено",
                                                "Диапазон | 100.00 м³/ч | 30.00 л/с | 35 | выполнено"};
    // The meter keeps its old range, converted into the unit, which is read again.
    QTest::newRow("range refused") << Faults{Fault::response_code(35, 7)} << QList<int>{44, 35, 15}
                                   << 100.0f / 3.6f
                                   << QStringList{"Диапазон | 100.00 м³/ч | 30.00 л/с | 44 | выполнено",
                                                  "Диапазон | 100.00 м³/ч | 30.00 л/с | 35 | "
                                                  "отказ: защита от записи (код 7)"};
}

// The screen closed during the pause after a new range unit: the range write
// goes on to its end on the port, the journal says what the meter answered,
// and what the write would have shown goes nowhere.
void TestScreenJournal::range_write_outlives_its_screen()
{
    QFETCH(Faults, faults);
    QFETCH(QList<int>, commands);
    QFETCH(float, upper_held);
    QFETCH(QStringList, expected);
    JournaledScreen<ElectromagExpReaderFrame, ElectromagExpDevice> f(DriverClass::Electromag);
    ElectromagOutputsBlock *block = f.screen->outputs_block();
    block->read_settings();
    settle();
    emit block->unit_box()->activated(block->unit_box()->findText("л/с"));
    block->upper_range_entry()->setText("30");
    std::atomic<bool> closed = false;
    // The screen goes on the GUI thread while the pause holds the port.
    block->wait_after_unit_change = [&f, &closed](HartLink &) {
        QMetaObject::invokeMethod(qApp, [&f, &closed] {
            f.screen.reset();
            closed = true;
        });
        for (int waited = 0; !closed && waited < 5000; waited += 10)
            QThread::msleep(10);
    };
    f.apply(faults);
    f.mark();
    block->write_main_outputs();
    settle();
    QVERIFY(closed);
    QCOMPARE(f.commands(), commands);
    QCOMPARE(int(f.meter.state().range_unit), 24);
    QVERIFY(qAbs(f.meter.state().upper_range - upper_held) < 0.01f);
    QCOMPARE(f.records(), expected);
}

QTEST_MAIN(TestScreenJournal)
#include "test_screen_journal.moc"
