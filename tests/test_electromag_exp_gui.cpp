// The electromagnetic service screen against the simulated meter: the read
// sequence, each identity field's read and write, the filling from a full
// read, and the full read with its report file.
#include "devices/electromag_exp_device.h"
#include "guis/choice_box.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_exp_identity_block.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_outputs_block.h"
#include "guis/picture_label.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "reports/report_file.h"
#include "expected_files.h"
#include "file_size_limit.h"
#include "flaky_link.h"
#include "screen_fixture.h"
#include "slow_link.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <limits>

// Lets a full read's data travel as a column of a test table through QVariant. The macro has to
// stand outside any namespace and ahead of the first addColumn that names the type.
Q_DECLARE_METATYPE(ElectromagFullData)

namespace {

// Joins the service screen to a simulated meter and lets test tables work by name: entry() finds a
// field, run() starts a handler, and instrument() looks at what the meter holds. A row can then be
// plain text such as "tag=FT-7", and the same form serves for typing, for the screen and for the
// meter.
struct ServiceScreen : ScreenFixture<ElectromagExpReaderFrame, ElectromagExpDevice> {
    // The name given here is the one the model label shows later, "Модель: Сорвел-А".
    ServiceScreen() { detect_as(QStringLiteral("Сорвел-А")); }

    QLineEdit *entry(const QString &name) const
    {
        // The keys are the names used before "=" in the tables. A misspelt one ends the run
        // through qFatal, so a wrong row cannot pass by checking nothing.
        const std::map<QString, QLineEdit *> entries{{"tag", screen->identity_block()->tag_entry()},
                                                     {"descriptor", screen->identity_block()->descriptor_entry()},
                                                     {"long_tag", screen->identity_block()->long_tag_entry()},
                                                     {"message", screen->identity_block()->message_entry()},
                                                     {"sensor_coeff", screen->identity_block()->sensor_coeff_entry()}};
        const auto it = entries.find(name);
        if (it == entries.end())
            qFatal("no entry %s", qPrintable(name));
        return it->second;
    }

    // The identity handler a test table names.
    void run(const QString &handler)
    {
        ElectromagExpReaderFrame *f = screen.get();
        // Building the map runs nothing; the lambda found by name is the one that is called. A new
        // handler needs an entry here before a table can name it.
        const std::map<QString, std::function<void()>> handlers{
            {"read_device_info", [f] { f->read_device_info(); }},
            {"read_tag_serial", [f] { f->identity_block()->read_tag_serial(); }},
            {"write_tag_serial", [f] { f->identity_block()->write_tag_serial(); }},
            {"read_long_tag", [f] { f->identity_block()->read_long_tag(); }},
            {"write_long_tag", [f] { f->identity_block()->write_long_tag(); }},
            {"read_message", [f] { f->identity_block()->read_message(); }},
            {"write_message", [f] { f->identity_block()->write_message(); }},
            {"read_sensor_coeff", [f] { f->identity_block()->read_sensor_coeff(); }},
            {"write_sensor_coeff", [f] { f->identity_block()->write_sensor_coeff(); }}};
        const auto it = handlers.find(handler);
        if (it == handlers.end())
            qFatal("no handler %s", qPrintable(handler));
        it->second();
        // The exchange goes on away from the GUI thread, so requests, lines and fields may be
        // compared only after it has settled.
        settle();
    }

    // What the instrument holds, as "key=value" for a test table.
    QString instrument(const QString &key)
    {
        // This reads the simulated meter's own memory, not the screen, so a write is checked by
        // its effect and not by what the screen claims.
        const sim::State &s = meter.state();
        QString value;
        if (key == "tag")
            value = s.tag;
        else if (key == "descriptor")
            value = s.descriptor;
        else if (key == "message")
            value = s.message;
        else if (key == "long_tag")
            value = QString::fromLatin1(s.long_tag).remove(QChar(0));
        else if (key == "sensor_coeff")
            value = QString::number(s.float_slots.at(1).value, 'g', 6);
        else if (key == "date")
            value = QDate(1900 + s.year, s.month, s.day).toString("dd.MM.yyyy");
        else
            qFatal("no instrument key %s", qPrintable(key));
        // Long tag bytes lose their zero padding and the value its outer spaces, so a blanked tag
        // compares equal to "tag=". The date counts years from 1900: 124 becomes 2024.
        return key + '=' + value.trimmed();
    }
};

// Every field of the screen that a full read may fill, as text.
QVariantMap shown_fields(const ElectromagExpReaderFrame &screen)
{
    // The keys are shared with the "changed" column of the full read table. A field added to the
    // screen's full read should be added here too, or the test that looks for stale texts will not
    // see it.
    return {{"tag", screen.identity_block()->tag_entry()->text()},
            {"descriptor", screen.identity_block()->descriptor_entry()->text()},
            {"long_tag", screen.identity_block()->long_tag_entry()->text()},
            {"message", screen.identity_block()->message_entry()->text()},
            {"sensor_coeff", screen.identity_block()->sensor_coeff_entry()->text()},
            {"model", screen.identity_block()->model_label()->text()},
            {"unit", screen.outputs_block()->unit_box()->text()},
            {"upper", screen.outputs_block()->upper_range_entry()->text()},
            {"pulse", screen.outputs_block()->pulse_price_box()->text()},
            {"table", screen.readings_block()->table()->rows().join(" | ")},
            {"damping", screen.extra_block()->damping_box()->text()},
            {"direction", screen.extra_block()->direction_box()->text()},
            {"cutoff", screen.extra_block()->cutoff_entry()->text()},
            {"empty_pipe", screen.extra_block()->empty_pipe_box()->text()}};
}

QByteArray expected_report(const QString &name)
{
    QFile file(QStringLiteral(TARVOLEN_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(file.fileName()));
    // The expected files are kept with plain line feeds, while a saved report has the platform's
    // line ends, so these are put in before the bytes are compared.
    return file.readAll().replace("\n", platform_line_end());
}

QByteArray file_content(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a text no report has, so a comparison fails with a
    // readable reason instead of matching an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// The commands of a full read when each is answered at once. The read sequence of the opening
// screen sends as many, but in another order: there 12 comes before 20 and 3 before 15.
const QList<int> ELEVEN_READS{13, 20, 12, 132, 15, 128, 3, 128, 128, 132, 128};

} // namespace

// Apart from the last test, which must destroy its screen midway, the tests build a ServiceScreen
// of their own, so no typed text, fault or meter state passes from one to another. The usual
// course is to prepare fields and faults, start a handler, settle, then compare three things: the
// requests the meter saw, the lines in the log, and the fields or the meter's memory.
class TestElectromagExpGui : public QObject {
    Q_OBJECT
private slots:
    void read_sequence_reads_four_blocks();
    void identity_field_read_data();
    void identity_field_read();
    void identity_field_buttons();
    void identity_read_ends_unseen_once_its_screen_is_gone();
    void identity_field_write_data();
    void identity_field_write();
    void identity_field_write_on_a_lost_port_data();
    void identity_field_write_on_a_lost_port();
    void full_read_fills_the_screen_data();
    void full_read_fills_the_screen();
    void full_read_saves_the_report_data();
    void full_read_saves_the_report();
    void cancelled_save_writes_nothing();
    void failed_save_keeps_the_old_file();
    void values_that_are_no_number_read_alike_on_screen_and_in_report();
};

void TestElectromagExpGui::read_sequence_reads_four_blocks()
{
    ServiceScreen s;
    s.screen->read_all();
    // Settling here gives a read that started too early the chance to show itself before the next
    // check.
    settle();
    QCOMPARE(s.meter.requests(), QStringList());   // nothing before the window is drawn
    // The line waited for is the last of the sequence. Waiting for an earlier one would let the
    // comparisons below run in the middle of the reads.
    QTRY_VERIFY(s.lines().contains("✅ Дополнительные параметры прочитаны"));
    // A request is written as the command, a colon and its data in hex. Command 132 is asked twice
    // with different slots: 01 is the coefficient and 02 the low-flow cut-off.
    QCOMPARE(s.meter.requests(), (QStringList{"13: ", "12: ", "20: ", "132: 01", "3: ", "15: ", "128: 04",
                                              "128: 00", "128: 03", "132: 02", "128: 05"}));
    // Lines are compared as a whole list, so an extra or repeated message fails as surely as a
    // missing one. The identity block closes with a summary line after its four fields, and the
    // extra parameters close with theirs.
    QCOMPARE(s.lines(),
             (QStringList{"✅ Тег и серийный номер прочитаны", "✅ Сообщение прочитано", "✅ Имя прибора прочитано",
                          "✅ К-фактор прочитан", "✅ Информация о приборе прочитана",
                          "✅ Текущие показания успешно прочитаны", "✅ Диапазон прочитан",
                          "✅ Цена импульса (прочитано): 0.01 м³", "✅ Демпфирование (прочитано): 3 сек",
                          "✅ Направление (прочитано)", "✅ Отсечка (прочитано): 1.00%",
                          "✅ Дополнительные параметры прочитаны"}));
    // One snapshot is taken after all the reads, so the checks below also show that a later block
    // did not wipe what an earlier one filled in.
    const QVariantMap shown = shown_fields(*s.screen);
    QCOMPARE(shown["model"].toString(), QString("Модель: Сорвел-А"));
    QCOMPARE(shown["tag"].toString(), QString("FT-101"));
    QCOMPARE(shown["descriptor"].toString(), QString("123456"));
    QCOMPARE(shown["long_tag"].toString(), QString("Sorvel FT-101 water inlet"));
    QCOMPARE(shown["message"].toString(), QString("SORVEL DN100 LINE 1"));
    QCOMPARE(shown["sensor_coeff"].toString(), QString("1.0234"));
    QCOMPARE(shown["table"].toString(),
             QString("Текущий расход: 25.00 м³/ч | Объём прямого потока: 12500.00 м³ | Объём обратного потока: 154.32 м³ | "
                     "Разница накопленных объёмов: 12345.68 м³ | Ток: 8.00 мА"));
    QCOMPARE(shown["upper"].toString(), QString("100.00"));
    QCOMPARE(shown["empty_pipe"].toString(), QString("вкл"));
    QCOMPARE(s.screen->identity_block()->picture()->text(), QString("нет изображения"));   // and no line about it
}

// The rows run a handler first against a meter that answers and then against one that does not. A
// failed read has to put "—" in its field, so that no text is left there that looks as if it had
// been read.
void TestElectromagExpGui::identity_field_read_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("entries");   // "entry=text" after the read

    QTest::newRow("tag and descriptor") << "read_tag_serial" << Faults{} << QStringList{"13: "}
                                        << QStringList{"✅ Тег и серийный номер прочитаны"}
                                        << QStringList{"tag=FT-101", "descriptor=123456"};
    // One command feeds two fields, so its failure must put the dash in both.
    QTest::newRow("tag and descriptor, no answer")
        << "read_tag_serial" << Faults{Fault::mute(13)} << unanswered("13: ")
        << QStringList{"❌ Не удалось прочитать тег и серийный номер"} << QStringList{"tag=—", "descriptor=—"};
    QTest::newRow("long tag") << "read_long_tag" << Faults{} << QStringList{"20: "}
                              << QStringList{"✅ Имя прибора прочитано"}
                              << QStringList{"long_tag=Sorvel FT-101 water inlet"};
    QTest::newRow("long tag, no answer") << "read_long_tag" << Faults{Fault::mute(20)} << unanswered("20: ")
                                         << QStringList{"❌ Не удалось прочитать имя прибора"}
                                         << QStringList{"long_tag=—"};
    QTest::newRow("message") << "read_message" << Faults{} << QStringList{"12: "}
        << QStringList{"✅ Сообщение прочитано"}
                             << QStringList{"message=SORVEL DN100 LINE 1"};
    // A refusal is an answer: the request goes out once, where silence makes the device repeat it.
    // On the screen both end in the same way, with an error line and a dash.
    QTest::newRow("message, instrument refuses") << "read_message" << Faults{Fault::response_code(12, 64)}
        << QStringList{"12: "}
                                                 << QStringList{"❌ Не удалось прочитать сообщение"}
                                                 << QStringList{"message=—"};
    // The coefficient has no command of its own; it is read from slot 01 of command 132.
    QTest::newRow("sensor coefficient") << "read_sensor_coeff" << Faults{} << QStringList{"132: 01"}
                                        << QStringList{"✅ К-фактор прочитан"} << QStringList{"sensor_coeff=1.0234"};
    QTest::newRow("sensor coefficient, no answer") << "read_sensor_coeff" << Faults{Fault::mute(132)}
        << unanswered("132: 01")
                                                   << QStringList{"❌ Не удалось прочитать К-фактор"}
                                                   << QStringList{"sensor_coeff=—"};
    // The block's read ends with "✅" only when every field came.
    QTest::newRow("identity block, no long tag")
        << "read_device_info" << Faults{Fault::mute(20)}
        << (QStringList{"13: ", "12: "} + unanswered("20: ") + QStringList{"132: 01"})
        << QStringList{"✅ Тег и серийный номер прочитаны", "✅ Сообщение прочитано",
                       "❌ Не удалось прочитать имя прибора", "✅ К-фактор прочитан",
                       "⚠️ Информация о приборе прочитана не полностью"}
        << QStringList{"long_tag=—", "message=SORVEL DN100 LINE 1"};
    // The block goes on to the next field after a failure, so the silent meter is asked for all
    // four. The closing line has three forms: complete, incomplete when some fields came, and not
    // read when none did.
    QTest::newRow("identity block, no answer")
        << "read_device_info" << Faults{Fault::silent()}
        << (unanswered("13: ") + unanswered("12: ") + unanswered("20: ") + unanswered("132: 01"))
        << QStringList{"❌ Не удалось прочитать тег и серийный номер", "❌ Не удалось прочитать сообщение",
                       "❌ Не удалось прочитать имя прибора", "❌ Не удалось прочитать К-фактор",
                       "❌ Информация о приборе не прочитана"}
        << QStringList{"tag=—", "sensor_coeff=—"};
}

void TestElectromagExpGui::identity_field_read()
{
    QFETCH(QString, handler);
    QFETCH(Faults, faults);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, entries);
    ServiceScreen s;
    // Faults must be in place before the handler starts, or the first request would be answered
    // normally.
    s.apply(faults);
    s.run(handler);
    QCOMPARE(s.meter.requests(), sent);
    QCOMPARE(s.lines(), lines);
    // The text is split at the first "=" and all after it is the expected value, so a value may
    // itself contain the sign.
    for (const QString &entry : entries)
        QCOMPARE(s.entry(entry.section('=', 0, 0))->text(), entry.section('=', 1));
}

void TestElectromagExpGui::identity_field_buttons()
{
    // Each row's buttons run that row's read and write.
    ServiceScreen s;
    QWidget *block = s.screen->identity_block();
    // The search goes through the whole tree below the block, so the buttons may sit in nested
    // rows.
    const QList<QPushButton *> buttons = block->findChildren<QPushButton *>();
    // Buttons are found by their accessible names, which ties this test to the words a screen
    // reader speaks: renaming a button there breaks it.
    const auto by_name = [&](const QString &name) -> QPushButton * {
        for (QPushButton *button : buttons)
            if (button->accessibleName() == name)
                return button;
        return nullptr;
    };
    // Eight is one button for each of the four reads and four writes that run() knows. The tag and
    // the descriptor share a pair, since they share a command.
    QCOMPARE(buttons.size(), 8);
    QTest::mouseClick(by_name("Прочитать: Длинная метка"), Qt::LeftButton);
    settle();
    QTest::mouseClick(by_name("Прочитать: К-фактор"), Qt::LeftButton);
    settle();
    s.screen->identity_block()->message_entry()->setText("PUMP 7");
    QTest::mouseClick(by_name("Записать: Сообщение"), Qt::LeftButton);
    settle();
    s.screen->identity_block()->tag_entry()->setText("FT-7");
    QTest::mouseClick(by_name("Записать: Тег (позиция)"), Qt::LeftButton);
    settle();
    // Five commands come from four clicks. Writing the message sends 17 alone, but writing the tag
    // sends 13 before 18, because this screen has not read the descriptor and the date that must
    // go back with it.
    QCOMPARE(s.commands(), (QList<int>{20, 132, 17, 13, 18}));
}

// The rows cover four outcomes of a write: done, refused on the spot, refused by the meter, and
// unanswered. The commands column tells them apart: a text refused on the spot sends nothing, a
// refusal by the meter sends the write once, and silence sends it three times.
void TestElectromagExpGui::identity_field_write_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QStringList>("entries");   // "entry=text" typed before the write
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("instrument");   // "key=value" after the write; {today} is the date of the day

    // Two alphabets are in play. The tag, the descriptor and the message have the narrower one,
    // with Latin capitals; the long tag takes any printable ASCII. The first character that does
    // not fit replaces %1.
    const QString refused = "символ «%1» прибор сохранить не может (допустимы латинские буквы, цифры и знаки)";
    const QString refused_ascii = "символ «%1» прибор сохранить не может (допустимы печатные символы ASCII)";
    // Command 18 writes tag, descriptor and date together, so a write that failed must have left
    // all three as they were.
    const QStringList untouched_tag{"tag=FT-101", "descriptor=123456", "date=14.03.2024"};

    // Command 18 carries the date as well: the meter's own goes back, read first
    // when no read of the tag gave it; what the meter keeps in upper case shows so.
    QTest::newRow("tag and descriptor with the meter's date")
        << "write_tag_serial" << QStringList{"tag= ft-7 ", "descriptor=Line 2"} << Faults{} << QList<int>{13, 18}
        << QStringList{"ℹ️ Тег переведён в верхний регистр: «FT-7»",
                       "ℹ️ Дескриптор переведён в верхний регистр: «LINE 2»", "✅ Тег и серийный номер записаны"}
        << QStringList{"tag=FT-7", "descriptor=LINE 2", "date=14.03.2024"};
    // A field never read goes back as the instrument holds it, read first.
    QTest::newRow("descriptor never read goes back as held")
        << "write_tag_serial" << QStringList{"tag=FT-7"} << Faults{} << QList<int>{13, 18}
        << QStringList{"✅ Тег и серийный номер записаны"}
        << QStringList{"tag=FT-7", "descriptor=123456", "date=14.03.2024"};
    // The tag entry was not touched and the tag was not read, so the meter's own FT-101 is fetched
    // with 13 and sent back beside the new descriptor.
    QTest::newRow("tag never read goes back as held")
        << "write_tag_serial" << QStringList{"descriptor=SN 42"} << Faults{} << QList<int>{13, 18}
        << QStringList{"✅ Тег и серийный номер записаны"}
        << QStringList{"tag=FT-101", "descriptor=SN 42", "date=14.03.2024"};
    // With no answer to 13 the descriptor and the date are unknown. Sending 18 all the same would
    // overwrite them, so the write stops after the three tries of the read.
    QTest::newRow("descriptor never read and not readable: nothing written")
        << "write_tag_serial" << QStringList{"tag=FT-7"} << Faults{Fault::mute(13)} << QList<int>{13, 13, 13}
        << QStringList{"❌ Тег и серийный номер не записаны: не удалось прочитать то, что хранит прибор (Cmd13)"}
        << untouched_tag;
    // Entries left as the screen opened count as empty here, and the check comes before the read:
    // not even 13 is sent.
    QTest::newRow("tag and descriptor never read")
        << "write_tag_serial" << QStringList{} << Faults{} << QList<int>{}
        << QStringList{"⚠️ Тег и серийный номер пустые — записывать нечего"} << untouched_tag;
    // A tag the user has cleared is different from one left untouched: it is written as blank,
    // while the untouched one goes back as the meter holds it.
    QTest::newRow("descriptor alone with a blank tag")
        << "write_tag_serial" << QStringList{"tag=", "descriptor=SN 42"} << Faults{} << QList<int>{13, 18}
        << QStringList{"✅ Тег и серийный номер записаны"} << QStringList{"tag=", "descriptor=SN 42", "date=14.03.2024"};
    // Spaces alone count as empty, so the tag and the descriptor cannot both be erased by this
    // button.
    QTest::newRow("tag and descriptor empty")
        << "write_tag_serial" << QStringList{"tag=  ", "descriptor="} << Faults{} << QList<int>{}
        << QStringList{"⚠️ Тег и серийный номер пустые — записывать нечего"} << untouched_tag;
    // Characters are checked before the port is used, so the command list stays empty. The words
    // in brackets tell which of the two fields is at fault.
    QTest::newRow("tag with a Cyrillic letter")
        << "write_tag_serial" << QStringList{"tag=FT-1Б", "descriptor=123456"} << Faults{} << QList<int>{}
        << QStringList{"❌ Тег и серийный номер не записаны (тег): " + refused.arg("Б")} << untouched_tag;
    // "зав 12" has three letters that do not fit, and the line names the first, "з".
    QTest::newRow("descriptor with a Cyrillic letter")
        << "write_tag_serial" << QStringList{"tag=FT-7", "descriptor=зав 12"} << Faults{} << QList<int>{}
        << QStringList{"❌ Тег и серийный номер не записаны (серийный номер): " + refused.arg("з")} << untouched_tag;
    // The read of 13 succeeds and the refusal comes from 18 itself, so the line carries the
    // meter's reason with its code.
    QTest::newRow("tag write protected")
        << "write_tag_serial" << QStringList{"tag=FT-7"} << Faults{Fault::response_code(18, 7)} << QList<int>{13, 18}
        << QStringList{"❌ Не удалось записать тег и серийный номер: защита от записи (код 7)"} << untouched_tag;
    QTest::newRow("tag access restricted")
        << "write_tag_serial" << QStringList{"tag=FT-7"} << Faults{Fault::response_code(18, 16)} << QList<int>{13, 18}
        << QStringList{"❌ Не удалось записать тег и серийный номер: доступ ограничен (код 16)"} << untouched_tag;
    // The last column is empty on purpose: without a reply to the write, nothing is claimed about
    // what the meter holds.
    QTest::newRow("tag write unanswered")
        << "write_tag_serial" << QStringList{"tag=FT-7"} << Faults{Fault::mute(18)} << QList<int>{13, 18, 18, 18}
        << QStringList{"❌ Не удалось записать тег и серийный номер: прибор не ответил"} << QStringList{};

    // Outer spaces are cut, while small letters and braces are stored as typed. No line about
    // upper case appears, unlike the tag and the message.
    QTest::newRow("long tag") << "write_long_tag" << QStringList{"long_tag= Line 7 pump {a} "} << Faults{}
                              << QList<int>{22} << QStringList{"✅ Имя прибора записано"}
                              << QStringList{"long_tag=Line 7 pump {a}"};
    QTest::newRow("long tag empty") << "write_long_tag" << QStringList{"long_tag= "} << Faults{} << QList<int>{}
                                    << QStringList{"⚠️ Имя прибора пустое — записывать нечего"}
                                    << QStringList{"long_tag=Sorvel FT-101 water inlet"};
    // "é" is a letter but lies outside ASCII, so it is refused before a command is sent.
    QTest::newRow("long tag with an accented letter")
        << "write_long_tag" << QStringList{"long_tag=Entrée 3"} << Faults{} << QList<int>{}
        << QStringList{"❌ Имя прибора не записано: " + refused_ascii.arg("é")}
        << QStringList{"long_tag=Sorvel FT-101 water inlet"};
    // A tab cannot be seen between quotation marks, so the line names it by its code point,
    // U+0009.
    QTest::newRow("long tag with a tab") << "write_long_tag" << QStringList{"long_tag=Line\t7"} << Faults{}
                                         << QList<int>{}
                                         << QStringList{"❌ Имя прибора не записано: " + refused_ascii.arg("U+0009")}
                                         << QStringList{"long_tag=Sorvel FT-101 water inlet"};
    QTest::newRow("long tag write protected")
        << "write_long_tag" << QStringList{"long_tag=Line 7"} << Faults{Fault::response_code(22, 7)} << QList<int>{22}
        << QStringList{"❌ Не удалось записать имя прибора: защита от записи (код 7)"}
        << QStringList{"long_tag=Sorvel FT-101 water inlet"};
    QTest::newRow("long tag unanswered") << "write_long_tag" << QStringList{"long_tag=Line 7"}
        << Faults{Fault::mute(22)}
                                         << QList<int>{22, 22, 22}
                                         << QStringList{"❌ Не удалось записать имя прибора: прибор не ответил"}
                                         << QStringList{};

    // The line about upper case shows the text as it will be stored and comes before the one that
    // reports success. The command needs no read first, as the message is all it writes.
    QTest::newRow("message") << "write_message" << QStringList{"message=pump 7 ok"} << Faults{} << QList<int>{17}
                             << QStringList{"ℹ️ Сообщение переведено в верхний регистр: «PUMP 7 OK»",
                                            "✅ Сообщение записано"}
                             << QStringList{"message=PUMP 7 OK"};
    QTest::newRow("message empty") << "write_message" << QStringList{"message="} << Faults{} << QList<int>{}
                                   << QStringList{"⚠️ Сообщение пустое — записывать нечего"}
                                   << QStringList{"message=SORVEL DN100 LINE 1"};
    // The dash of an unread field is taken here as typed text and refused as a character the meter
    // cannot store. The tag and the descriptor treat theirs as a field to fetch from the meter
    // instead.
    QTest::newRow("message never read") << "write_message" << QStringList{} << Faults{} << QList<int>{}
                                        << QStringList{"❌ Сообщение не записано: " + refused.arg("—")}
                                        << QStringList{"message=SORVEL DN100 LINE 1"};
    QTest::newRow("message access restricted")
        << "write_message" << QStringList{"message=PUMP"} << Faults{Fault::response_code(17, 16)} << QList<int>{17}
        << QStringList{"❌ Не удалось записать сообщение: доступ ограничен (код 16)"}
        << QStringList{"message=SORVEL DN100 LINE 1"};
    QTest::newRow("message unanswered") << "write_message" << QStringList{"message=PUMP"} << Faults{Fault::mute(17)}
                                        << QList<int>{17, 17, 17}
                                        << QStringList{"❌ Не удалось записать сообщение: прибор не ответил"}
                                        << QStringList{};

    // A decimal comma and outer spaces are accepted: " 1,25 " is stored as 1.25. The slot is read
    // with 132 before 133 writes it.
    QTest::newRow("coefficient with a comma")
        << "write_sensor_coeff" << QStringList{"sensor_coeff= 1,25 "} << Faults{} << QList<int>{132, 133}
        << QStringList{"✅ К-фактор записан"} << QStringList{"sensor_coeff=1.25"};
    QTest::newRow("coefficient empty") << "write_sensor_coeff" << QStringList{"sensor_coeff="} << Faults{}
                                       << QList<int>{} << QStringList{"⚠️ К-фактор пустой — записывать нечего"}
                                       << QStringList{"sensor_coeff=1.0234"};
    QTest::newRow("coefficient no number") << "write_sensor_coeff" << QStringList{"sensor_coeff=abc"} << Faults{}
                                           << QList<int>{} << QStringList{"⚠️ Неверный К-фактор: abc"}
                                           << QStringList{"sensor_coeff=1.0234"};
    // The dash that stands for an unread coefficient is no number, so pressing the button before a
    // read cannot send anything.
    QTest::newRow("coefficient never read") << "write_sensor_coeff" << QStringList{} << Faults{} << QList<int>{}
                                            << QStringList{"⚠️ Неверный К-фактор: —"}
                                            << QStringList{"sensor_coeff=1.0234"};
    // The word for infinity can pass as a number in text conversion, so a finite value has to be
    // asked for as well. The row with NaN covers the same rule.
    QTest::newRow("coefficient infinite") << "write_sensor_coeff" << QStringList{"sensor_coeff=inf"} << Faults{}
                                          << QList<int>{} << QStringList{"⚠️ Неверный К-фактор: inf"}
                                          << QStringList{"sensor_coeff=1.0234"};
    QTest::newRow("coefficient not a number") << "write_sensor_coeff" << QStringList{"sensor_coeff=NaN"} << Faults{}
                                              << QList<int>{} << QStringList{"⚠️ Неверный К-фактор: NaN"}
                                              << QStringList{"sensor_coeff=1.0234"};
    // Single precision ends near 3.4e38, so 1e39 is a valid double that has no float. It is
    // refused later than the other bad texts: 132 has already gone out, but 133 has not.
    QTest::newRow("coefficient beyond single precision")
        << "write_sensor_coeff" << QStringList{"sensor_coeff=1e39"} << Faults{} << QList<int>{132}
        << QStringList{"❌ Ошибка записи К-фактора: Значение 1e+39 не представимо числом одинарной точности"}
        << QStringList{"sensor_coeff=1.0234"};
    QTest::newRow("coefficient write protected")
        << "write_sensor_coeff" << QStringList{"sensor_coeff=1.5"} << Faults{Fault::response_code(133, 7)}
        << QList<int>{132, 133}
        << QStringList{"❌ Не удалось записать К-фактор: защита от записи (код 7)"} << QStringList{"sensor_coeff=1.0234"};
    // The read with 132 is answered, and the write with 133 is what goes out three times.
    QTest::newRow("coefficient write unanswered")
        << "write_sensor_coeff" << QStringList{"sensor_coeff=1.5"} << Faults{Fault::mute(133)}
        << QList<int>{132, 133, 133, 133}
        << QStringList{"❌ Не удалось записать К-фактор: прибор не ответил"} << QStringList{};
}

void TestElectromagExpGui::identity_field_write()
{
    QFETCH(QString, handler);
    QFETCH(QStringList, entries);
    QFETCH(Faults, faults);
    QFETCH(QList<int>, sent);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, instrument);
    // A fresh screen for a row, with nothing read yet: fields that the row does not type into are
    // in the "never read" state that several rows depend on.
    ServiceScreen s;
    for (const QString &entry : entries)
        s.entry(entry.section('=', 0, 0))->setText(entry.section('=', 1));
    // Typing comes before the faults and the handler, as the handler takes the texts at the moment
    // it starts.
    s.apply(faults);
    s.run(handler);
    QCOMPARE(s.commands(), sent);
    QCOMPARE(s.lines(), lines);
    // The row's text is both the key and the whole expected result, since instrument() returns
    // "key=value" as well. An empty list checks nothing.
    for (const QString &expected : instrument)
        QCOMPARE(s.instrument(expected.section('=', 0, 0)), expected);
}

// Long tag and message are used because their writes send no read first, so the lost port meets
// the write command itself.
void TestElectromagExpGui::identity_field_write_on_a_lost_port_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("line");
    QTest::newRow("long tag") << "write_long_tag" << "long_tag=Line 7"
                              << "❌ Не удалось записать имя прибора: не отправлено: порт пропал";
    QTest::newRow("message") << "write_message" << "message=LINE 7"
                             << "❌ Не удалось записать сообщение: не отправлено: порт пропал";
}

// A modem pulled before the write: the line says the port was lost, not that the meter kept silent.
void TestElectromagExpGui::identity_field_write_on_a_lost_port()
{
    QFETCH(QString, handler);
    QFETCH(QString, entry);
    QFETCH(QString, line);
    ServiceScreen s;
    // The wrapper passes traffic to the simulated meter's link until the break, so the meter
    // behind it can still tell whether a request arrived.
    auto pulled = std::make_shared<FlakyLink>(s.meter.link);
    // Zero puts the break ahead of the first request, and it has to be set before the meter starts
    // to use this port.
    pulled->break_at = 0;
    s.meter.use_port(pulled);
    s.entry(entry.section('=', 0, 0))->setText(entry.section('=', 1));
    // Lines logged while the port was being changed are left out from here on, so the list below
    // holds the result of the write alone.
    s.mark();
    s.run(handler);
    QCOMPARE(s.lines(), QStringList{line});
    // An empty list proves the words "не отправлено": the command did not reach the meter.
    QCOMPARE(s.meter.requests(), QStringList());
}

// A row gives the data of an imagined full read and just those fields that should then show
// something. Fields not named in it are expected to fall back to the dash, so a row with an empty
// map still checks the entire screen.
void TestElectromagExpGui::full_read_fills_the_screen_data()
{
    QTest::addColumn<ElectromagFullData>("data");
    QTest::addColumn<QVariantMap>("changed");   // the fields this read gave, with their texts

    // Starts from a fresh data object and sets what the row names, leaving the other values as
    // unread.
    const auto with = [](const std::function<void(ElectromagFullData &)> &fill) {
        ElectromagFullData data;
        fill(data);
        return data;
    };
    // Nothing read: every field shows "—" and the live readings table is empty.
    QTest::newRow("nothing read") << ElectromagFullData() << QVariantMap{};
    // An empty text that was read looks the same on the screen as one that was not, so the map of
    // changes is empty.
    QTest::newRow("empty texts show a dash")
        << with([](ElectromagFullData &d) { d.device_info.tag = d.device_info.descriptor = d.device_info.long_tag =
                                                d.device_info.message = QString(); })
        << QVariantMap{};
    // 1234567 has seven digits, one more than the usual six of a general number format, which
    // would show 1.23457e+06 and lose the last one.
    QTest::newRow("texts and coefficient")
        << with([](ElectromagFullData &d) {
               d.device_info.tag = "FT-9";
               d.device_info.descriptor = "D 9";
               d.device_info.long_tag = "Long 9";
               d.device_info.message = "MSG 9";
               d.device_info.sensor_coeff = 1234567.0;
           })
        << QVariantMap{{"tag", "FT-9"}, {"descriptor", "D 9"}, {"long_tag", "Long 9"}, {"message", "MSG 9"},
                       {"sensor_coeff", "1234567"}};
    // NaN is a value that came, unlike a missing one, but it has to show the same dash and not the
    // word "nan".
    QTest::newRow("coefficient that is no number shows a dash")
        << with([](ElectromagFullData &d) { d.device_info.sensor_coeff = std::numeric_limits<double>::quiet_NaN(); })
        << QVariantMap{{"sensor_coeff", "—"}};
    // These two settings use codes 1 and 2, not 0 and 1. Here 2 means forward flow and detection
    // off; the next row has the opposite pair.
    QTest::newRow("direction and empty-pipe code 2")
        << with([](ElectromagFullData &d) { d.extra.flow_direction = d.extra.empty_pipe_diag = 2; })
        << QVariantMap{{"direction", "прямое"}, {"empty_pipe", "выкл"}};
    QTest::newRow("direction and empty-pipe code 1")
        << with([](ElectromagFullData &d) { d.extra.flow_direction = d.extra.empty_pipe_diag = 1; })
        << QVariantMap{{"direction", "обратное"}, {"empty_pipe", "вкл"}};
    // The damping time arrives as ready text and is shown as it is, while the cut-off is a number
    // and gets two decimals: 0.5 becomes "0.50".
    QTest::newRow("damping and cut-off")
        << with([](ElectromagFullData &d) {
               d.extra.damping_time_text = "10";
               d.extra.low_flow_cutoff = 0.5;
           })
        << QVariantMap{{"damping", "10"}, {"cutoff", "0.50"}};
    // Values that did not come leave no empty rows between the flow and the current. Unit code 19
    // is written as м³/ч.
    QTest::newRow("live values present only")
        << with([](ElectromagFullData &d) {
               d.current_values.pv = 1.5;
               d.current_values.pv_unit = 19;
               d.current_values.current = 4.0;
           })
        << QVariantMap{{"table", "Текущий расход: 1.50 м³/ч | Ток: 4.00 мА"}};
    // The third value has a number but no unit. The rows stop there, so the current, though
    // present, is not shown either.
    QTest::newRow("live value without its unit ends the rows")
        << with([](ElectromagFullData &d) {
               d.current_values.pv = 1.5;
               d.current_values.pv_unit = 19;
               d.current_values.tv = 2.0;
               d.current_values.current = 4.0;
           })
        << QVariantMap{{"table", "Текущий расход: 1.50 м³/ч"}};
    // Unit code 24 is written as л/с. The lower range is given too but has no field in
    // shown_fields, so it leaves no trace in the expected map.
    QTest::newRow("outputs")
        << with([](ElectromagFullData &d) {
               d.outputs.unit_code = 24;
               d.outputs.max_flow = 12.5;
               d.outputs.min_flow = 0.0;
               d.outputs.pulse_price_text = "0.01 м³";
           })
        << QVariantMap{{"unit", "л/с"}, {"upper", "12.50"}, {"pulse", "0.01 м³"}};
    QTest::newRow("numbers that are no finite number show a dash")
        << with([](ElectromagFullData &d) {
               d.outputs.max_flow = std::numeric_limits<double>::quiet_NaN();
               d.extra.low_flow_cutoff = std::numeric_limits<double>::infinity();
           })
        << QVariantMap{{"upper", "—"}, {"cutoff", "—"}};
    QTest::newRow("an empty pulse text shows a dash")
        << with([](ElectromagFullData &d) { d.outputs.pulse_price_text = QString(); }) << QVariantMap{};
}

void TestElectromagExpGui::full_read_fills_the_screen()
{
    QFETCH(ElectromagFullData, data);
    QFETCH(QVariantMap, changed);
    ServiceScreen s;
    // Every field shows something a full read could replace.
    for (const char *entry : {"tag", "descriptor", "long_tag", "message", "sensor_coeff"})
        s.entry(entry)->setText("OLD " + QString(entry));
    // The old unit, range, pulse price and readings differ from the values in the rows, so a field
    // that was not refreshed can be told from one that was.
    s.screen->outputs_block()->show_unit(17);
    s.screen->outputs_block()->upper_range_entry()->setText("55.00");
    s.screen->outputs_block()->pulse_price_box()->set_text("0.1 м³");
    s.screen->extra_block()->damping_box()->set_text("5");
    s.screen->extra_block()->cutoff_entry()->setText("7.00");
    LiveReadings shown_current;
    // A single old reading is enough to give the table a row, which the full read has to remove
    // when it brings no live values.
    shown_current.current = 5.0;
    s.screen->readings_block()->show_values(shown_current);
    // Taken after the old texts are in place: its keys decide which fields are checked, and its
    // model text is the one expected to stay.
    const QVariantMap before = shown_fields(*s.screen);

    // Handing the data over directly tests the filling alone, without the meter or the thread its
    // reads run on.
    s.screen->_apply_read_all_data(data);

    // What this read did not give shows "—", never what an earlier read or
    // the user left there; the model is not read again.
    QVariantMap expected;
    for (auto field = before.begin(); field != before.end(); ++field)
        expected[field.key()] = field.key() == "model" ? field.value() : QVariant(field.key() == "table" ? "" : "—");
    // First all fields are expected blank, then the row's own texts replace the entries with the
    // same keys. The order matters, as the other way round would blank them again.
    expected.insert(changed);
    QCOMPARE(shown_fields(*s.screen), expected);
    QCOMPARE(s.lines(), QStringList());
    // Filling the screen must neither write to the log nor ask the meter anything.
    QCOMPARE(s.meter.requests(), QStringList());
}

// A failed command does not stop the full read: the rest are still asked and a report is still
// saved, with a final line that tells of the error. The silent command appears three times, so
// eleven commands become thirteen.
void TestElectromagExpGui::full_read_saves_the_report_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QString>("expected_file");
    QTest::addColumn<QString>("final_line");
    QTest::addColumn<QList<int>>("commands");
    QTest::newRow("every read answered") << Faults{} << "headless_electromag_simulator.txt" << "данные прочитаны"
                                         << ELEVEN_READS;
    QTest::newRow("long tag unanswered") << Faults{Fault::mute(20)} << "electromag_service_long_tag_unanswered.txt"
                                         << "ошибка чтения данных"
                                         << QList<int>{13, 20, 20, 20, 12, 132, 15, 128, 3, 128, 128, 132, 128};
    // The tag and the descriptor read when the screen opened are not this read's.
    QTest::newRow("tag unanswered") << Faults{Fault::mute(13)} << "electromag_service_tag_unanswered.txt"
                                    << "ошибка чтения данных"
                                    << QList<int>{13, 13, 13, 20, 12, 132, 15, 128, 3, 128, 128, 132, 128};
}

void TestElectromagExpGui::full_read_saves_the_report()
{
    QFETCH(Faults, faults);
    QFETCH(QString, expected_file);
    QFETCH(QString, final_line);
    QFETCH(QList<int>, commands);
    // As the main window opens the screen: the read sequence first.
    ServiceScreen s;
    s.screen->read_all();
    settle();
    QTRY_VERIFY(s.lines().contains("✅ Дополнительные параметры прочитаны"));
    s.apply(faults);
    // The opening sequence has left its own commands and lines behind; marking here leaves just
    // those of the full read to compare.
    s.mark();
    QTemporaryDir dir;
    QStringList proposed;
    // Stands in for the save dialog: it notes the name offered and answers with a path in the
    // temporary folder, which is removed when the test ends.
    s.screen->ask_save_path = [&](const QString &name) -> std::optional<QString> {
        proposed << name;
        return dir.filePath(name);
    };
    // The name carries the local time of the save, to the second.
    const auto name_now = [] { return QDateTime::currentDateTime().toString("'electromag_'yyyyMMdd_HHmmss'.txt'"); };
    // The clock is read before and after the save, since the second may change in between. All
    // names have the same width with the largest unit first, so comparing them as text compares
    // their times.
    const QString earliest = name_now();
    s.screen->read_all_and_save();
    settle();
    const QString latest = name_now();

    QCOMPARE(s.commands(), commands);
    // The user must be asked for a path once, even when parts of the read failed.
    QCOMPARE(proposed.size(), 1);
    QVERIFY2(QRegularExpression("^electromag_\\d{8}_\\d{6}\\.txt$").match(proposed[0]).hasMatch(), qPrintable(proposed[0]));
    QVERIFY(earliest <= proposed[0] && proposed[0] <= latest);
    // The meter's values after the report's own heading.
    const ReportParts saved = report_parts(QString::fromUtf8(file_content(dir.filePath(proposed[0]))));
    // value(0) gives an empty text if the heading is missing, so that case fails the comparison
    // instead of reaching past the end of the list.
    QCOMPARE(saved.heading.value(0), QStringLiteral("[Полное чтение]"));
    // The heading is split off before this comparison because the expected files hold the body
    // alone.
    QCOMPARE(saved.body.toUtf8(), expected_report(expected_file));
    QCOMPARE(s.lines(), QStringList{final_line});

    // The report function gives the same for the screen as shown.
    const ElectromagFullRead again = s.meter.device->read_all_data();
    // The device is read again under the same faults and the report is built straight from its
    // data, so the saved file and the function must agree. It has to follow the check of the
    // commands above, as this read sends them all once more.
    QCOMPARE(report_file_bytes(electromag_report_text(s.screen->identity_block()->identity_texts(), again.data,
                                                      again.errors)),
             expected_report(expected_file));
}

void TestElectromagExpGui::cancelled_save_writes_nothing()
{
    ServiceScreen s;
    QTemporaryDir dir;
    // No path is how the dialog reports that the user cancelled.
    s.screen->ask_save_path = [](const QString &) { return std::nullopt; };
    s.screen->read_all_and_save();
    settle();
    // The meter has been read in full by the time the path is asked for, so cancelling saves no
    // exchange with it.
    QCOMPARE(s.commands(), ELEVEN_READS);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    // Cancelling is the user's choice and not an error, so the log stays empty; even the usual
    // line about data read is left out.
    QCOMPARE(s.lines(), QStringList());
    // The screen keeps what the full read gave.
    QCOMPARE(s.screen->identity_block()->long_tag_entry()->text(), QString("Sorvel FT-101 water inlet"));
    QCOMPARE(s.screen->extra_block()->damping_box()->text(), QString("3"));
}

void TestElectromagExpGui::failed_save_keeps_the_old_file()
{
    ServiceScreen s;
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    // The old text is short enough for the limit below, so the limit itself cannot harm it; a loss
    // could come just from the save.
    const QByteArray old_content = "old report\n";
    {
        // The inner scope closes the file and so puts its content on the disk before the save
        // begins.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(old_content);
    }
    s.screen->ask_save_path = [&](const QString &) { return path; };
    {
        // The disk takes no more than 64 bytes of a file: the report does not fit.
        FileSizeLimit limit(64);
        // The limit holds inside this scope and is lifted at its end, before the old file is read
        // back.
        s.screen->read_all_and_save();
        settle();
    }
    QCOMPARE(s.lines().size(), 1);
    // The fixed beginning with its colon and space is 22 characters long. A longer line shows that
    // a reason follows it.
    QVERIFY2(s.lines()[0].startsWith("ошибка чтения данных: ") && s.lines()[0].size() > 22, qPrintable(s.lines()[0]));
    // The failure happens partway through writing, so the old report survives only if the new one
    // is written elsewhere first and put in its place when complete.
    QCOMPARE(file_content(path), old_content);
    // Nothing half written may stay beside the old report either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
}

void TestElectromagExpGui::values_that_are_no_number_read_alike_on_screen_and_in_report()
{
    ServiceScreen s;
    // Bad values are planted in the meter itself, so they go the whole way: over the protocol,
    // through decoding, and onto the screen. Slot 2 is the cut-off and slot 1 the coefficient;
    // infinity is used once so that both kinds are covered.
    s.meter.state().upper_range = std::numeric_limits<float>::quiet_NaN();
    s.meter.state().float_slots[2].value = std::numeric_limits<float>::infinity();
    s.meter.state().float_slots[1].value = std::numeric_limits<float>::quiet_NaN();
    s.meter.state().pv = std::numeric_limits<float>::quiet_NaN();
    // The block reads.
    s.screen->outputs_block()->read_main_outputs();
    // Each block's read is allowed to finish before the next one starts.
    settle();
    s.screen->extra_block()->read_extra_params();
    settle();
    s.screen->readings_block()->read_current_values();
    settle();
    s.screen->identity_block()->read_sensor_coeff();
    settle();
    QVariantMap shown = shown_fields(*s.screen);
    QCOMPARE(shown["upper"].toString(), QString("—"));
    QCOMPARE(shown["cutoff"].toString(), QString("—"));
    QCOMPARE(shown["sensor_coeff"].toString(), QString("—"));
    // The unit still follows the dash: the reading has no number, but its row is kept.
    QVERIFY(shown["table"].toString().startsWith("Текущий расход: — м³/ч | "));

    // The full read, over other texts, and its report.
    s.screen->outputs_block()->upper_range_entry()->setText("1");
    s.screen->extra_block()->cutoff_entry()->setText("1");
    QTemporaryDir dir;
    s.screen->ask_save_path = [&](const QString &) -> std::optional<QString> { return dir.filePath("r.txt"); };
    s.screen->read_all_and_save();
    settle();
    shown = shown_fields(*s.screen);
    QCOMPARE(shown["upper"].toString(), QString("—"));
    QCOMPARE(shown["cutoff"].toString(), QString("—"));
    const QStringList report = QString::fromUtf8(file_content(dir.filePath("r.txt"))).split('\n');
    // These lines of the report keep their label and unit and show the screen's dash in place of
    // the number, so "nan" or "inf" does not reach the file.
    QVERIFY(report.contains("Макс. расход (20 мА): — м³/ч"));
    QVERIFY(report.contains("Отсечка малых расходов: —%"));
    QVERIFY(report.contains("К-фактор: —"));
    QVERIFY(report.contains("Текущий расход: — м³/ч"));
}

// The screen is closed while its identity read waits for the meter's first
// reply: the read goes on to its end on the port's thread, and nothing of it
// reaches the screen that is gone.
void TestElectromagExpGui::identity_read_ends_unseen_once_its_screen_is_gone()
{
    // The parts are built by hand because the screen has to be destroyed while the meter, the link
    // and the device live on. No model has been detected here, which is why command 0 is among the
    // requests counted at the end.
    SimulatedMeter<ElectromagExpDevice> meter(sim::DeviceKind::Electromag);
    // The delay keeps the first reply on its way long enough for the 10 ms timer below to close
    // the screen before it arrives.
    const auto link = std::make_shared<SlowLink>(meter.link, 500);
    meter.use_port(link);
    auto screen = std::make_unique<ElectromagExpReaderFrame>(nullptr, meter.device);
    // This pointer turns null when the log pane is destroyed, which tells the test that the screen
    // is gone without touching it.
    const QPointer<LogPane> log = screen->log();
    // Closed as soon as the first request is out.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        // The counter is changed on the port's thread and read here on the GUI thread, hence the
        // atomic load. The timer goes on firing afterwards, and resetting an empty pointer does
        // nothing.
        if (link->requests.load() > 0)
            screen.reset();
    });
    closer.start(10);
    // The call returns while the read is still under way; otherwise the timer could not fire until
    // it was over.
    screen->identity_block()->read_device_info();
    QTRY_VERIFY(!log);
    // No reply has arrived yet, which proves that the screen closed during the wait and not after
    // the read.
    QCOMPARE(link->replies.load(), 0);
    settle();
    // Commands 0, 13, 12, 20 and 132, each answered, none asked on the GUI thread.
    QCOMPARE(link->requests.load(), 5);
    QCOMPARE(link->replies.load(), 5);
    // A write made on the GUI thread would freeze the window for as long as the meter takes to
    // answer.
    QCOMPARE(link->writes_on_gui_thread.load(), 0);
}

QTEST_MAIN(TestElectromagExpGui)
#include "test_electromag_exp_gui.moc"
