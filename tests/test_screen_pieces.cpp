// The pieces every screen is built from: number texts, the packed-ASCII check,
// the refusal of texts the instrument cannot hold, the closing line of a block read,
// drop-downs that remember the code read, the picture, the write report, the
// block header, the deferred read sequence and the full read with its report.
#include "devices/electromag_exp_device.h"
#include "guis/block_frame.h"
#include "guis/choice_box.h"
#include "guis/full_read_flow.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/read_sequence.h"
#include "guis/read_tally.h"
#include "guis/report_save_dialog.h"
#include "guis/text_refusal.h"
#include "guis/write_report.h"
#include "hart/packed_ascii.h"
#include "settle.h"
#include "simulated_meter.h"
#include "utils/number_text.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <stdexcept>

// Shows one of the program's file dialogs over the given window.
using DialogRun = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(DialogRun)

class TestScreenPieces : public QObject {
    Q_OBJECT
private slots:
    void number_texts_data();
    void number_texts();
    void number_entry_data();
    void number_entry();
    void unpackable_characters_data();
    void unpackable_characters();
    void unwritable_text_refusal_data();
    void unwritable_text_refusal();
    void choice_box_codes();
    void picture_rules_data();
    void picture_rules();
    void unknown_device_has_no_picture();
    void write_report_lines_data();
    void write_report_lines();
    void block_read_closing_line_data();
    void block_read_closing_line();
    void header_buttons_data();
    void header_buttons();
    void rows_carry_their_label();
    void read_sequence_order_and_errors();
    void read_sequence_ends_with_its_screen();
    void full_read_flow_data();
    void full_read_flow();
    void file_dialog_types_data();
    void file_dialog_types();
};

void TestScreenPieces::number_texts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("general");
    QTest::newRow("many digits") << 1.2345678 << 2 << "1.23" << "1.23457";
    QTest::newRow("a half") << 0.5 << 2 << "0.50" << "0.5";
    QTest::newRow("whole hundred") << 100.0 << 2 << "100.00" << "100";
    QTest::newRow("beyond 6 digits") << 1234567.0 << 2 << "1234567.00" << "1.23457e+06";
    QTest::newRow("small") << 0.00001 << 2 << "0.00" << "1e-05";
    QTest::newRow("small with digits") << 0.00001234 << 2 << "0.00" << "1.234e-05";
    QTest::newRow("negative rounds half away") << -12.345 << 2 << "-12.35" << "-12.345";
    QTest::newRow("exponent -4 stays fixed") << 0.0001 << 2 << "0.00" << "0.0001";
    QTest::newRow("exponent 5 stays fixed") << 123456.0 << 2 << "123456.00" << "123456";
    QTest::newRow("three decimals") << 1.23456 << 3 << "1.235" << "1.23456";
    QTest::newRow("density") << 998.2 << 2 << "998.20" << "998.2";
    // What an instrument sends that is no finite number reads as a missing value.
    QTest::newRow("not a number") << std::nan("") << 2 << "—" << "—";
    QTest::newRow("infinity") << HUGE_VAL << 2 << "—" << "—";
    QTest::newRow("minus infinity") << -HUGE_VAL << 3 << "—" << "—";
}

void TestScreenPieces::number_texts()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, fixed);
    QFETCH(QString, general);
    QCOMPARE(format_fixed(value, decimals), fixed);
    QCOMPARE(format_general6(value), general);
}

void TestScreenPieces::number_entry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << " 12.5 " << true << 12.5;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("decimal comma") << " 12,5 " << true << 12.5;
    QTest::newRow("comma with exponent") << "1,5e3" << true << 1500.0;
    QTest::newRow("comma beside a point") << "1,2.3" << false << 0.0;
    QTest::newRow("thousands by commas") << "1,000,000" << false << 0.0;
    QTest::newRow("thousands by a blank") << "1 000" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("overflow to infinity") << "1e999" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("dash") << "—" << false << 0.0;
}

void TestScreenPieces::number_entry()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const auto parsed = parse_number(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestScreenPieces::unpackable_characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refused");   // empty: packed ASCII holds it
    QTest::newRow("lower case is upper-cased") << "ft-101a" << "";
    QTest::newRow("the whole set's edges") << " _@?" << "";
    QTest::newRow("Cyrillic letter named as typed") << "FTя1" << "я";
    QTest::newRow("dash of a value never read") << "—" << "—";
    QTest::newRow("tilde above the set") << "A~B" << "~";
    QTest::newRow("control character") << "A\tB" << "\t";
    QTest::newRow("letter outside ASCII") << "Ä" << "Ä";
}

void TestScreenPieces::unpackable_characters()
{
    QFETCH(QString, text);
    QFETCH(QString, refused);
    const auto found = first_unpackable_character(text);
    QCOMPARE(found.value_or(QString()), refused);
}

void TestScreenPieces::unwritable_text_refusal_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");   // empty: the text is taken and nothing is written
    const int packed = int(TextCharset::PackedAscii);
    const int ascii = int(TextCharset::PrintableAscii);
    const QString packed_line =
        "❌ Тег не записан: символ «%1» прибор сохранить не может (допустимы латинские буквы, цифры и знаки)";
    const QString ascii_line =
        "❌ Тег не записан: символ «%1» прибор сохранить не может (допустимы печатные символы ASCII)";
    QTest::newRow("packed: lower case taken") << packed << "ft-101a" << "";
    QTest::newRow("packed: Cyrillic letter") << packed << "FTя1" << packed_line.arg("я");
    QTest::newRow("packed: tilde above the set") << packed << "A~B" << packed_line.arg("~");
    QTest::newRow("packed: control character by its code") << packed << "A\tB" << packed_line.arg("U+0009");
    QTest::newRow("ascii: lower case and tilde taken") << ascii << "Line 7 {a~b}" << "";
    QTest::newRow("ascii: accented letter") << ascii << "Entrée" << ascii_line.arg("é");
    QTest::newRow("ascii: delete by its code") << ascii << "A\x7f" << ascii_line.arg("U+007F");
    QTest::newRow("ascii: character beyond 16 bits") << ascii << "A😀" << ascii_line.arg("😀");
}

void TestScreenPieces::unwritable_text_refusal()
{
    QFETCH(int, charset);
    QFETCH(QString, text);
    QFETCH(QString, line);
    LogPane log;
    const bool refused =
        refuse_unwritable_text(&log, QStringLiteral("❌ Тег не записан"), text, TextCharset(charset));
    QCOMPARE(refused, !line.isEmpty());
    QCOMPARE(log.toPlainText(), line);
}

void TestScreenPieces::choice_box_codes()
{
    ChoiceBox box;
    box.set_choices({"м³/ч", "н.м³/ч", "л/с"}, {19, 121, 24});
    box.set_text("—");
    QCOMPARE(box.text(), QString("—"));
    QVERIFY(!box.code());

    // A label read with the second of its two codes keeps that code ...
    box.set_read_value("н.м³/ч", 188);
    QCOMPARE(box.text(), QString("н.м³/ч"));
    QCOMPARE(box.code(), std::optional<int>(188));
    // ... until the user picks from the list, even the same label.
    emit box.activated(1);
    QCOMPARE(box.text(), QString("н.м³/ч"));
    QCOMPARE(box.code(), std::optional<int>(121));

    box.set_read_value("неизвестно (99)", 99);
    QCOMPARE(box.code(), std::optional<int>(99));
    emit box.activated(2);
    QCOMPARE(box.text(), QString("л/с"));
    QCOMPARE(box.code(), std::optional<int>(24));

    // A text the program shows without a code has only the list's code.
    box.set_text("неизвестно (5)");
    QVERIFY(!box.code());
    box.set_text(" м³/ч ");
    QCOMPARE(box.code(), std::optional<int>(19));
}

void TestScreenPieces::picture_rules_data()
{
    QTest::addColumn<QString>("file");            // "missing", "broken" or "good"
    QTest::addColumn<bool>("report_missing");
    QTest::addColumn<QString>("line");            // with {path}
    QTest::addColumn<bool>("picture");
    QTest::newRow("missing, reported") << "missing" << true << "❌ Файл не найден: {path}" << false;
    QTest::newRow("missing, quiet") << "missing" << false << "" << false;
    QTest::newRow("not a picture") << "broken" << true << "⚠️ Ошибка загрузки картинки {path}: " << false;
    QTest::newRow("a picture of any size") << "good" << true << "" << true;
}

void TestScreenPieces::picture_rules()
{
    QFETCH(QString, file);
    QFETCH(bool, report_missing);
    QFETCH(QString, line);
    QFETCH(bool, picture);
    QTemporaryDir dir;
    const QString path = dir.filePath("meter.png");
    if (file == "broken") {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not a png");
    } else if (file == "good") {
        QImage image(37, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
    }
    PictureLabel label;
    QCOMPARE(label.text(), QString("—"));
    QStringList lines;
    label.show_file(path, report_missing ? PictureLabel::ReportMissingFile : PictureLabel::QuietMissingFile,
                    [&](const QString &l) { lines << l; });
    if (line.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QString(line).replace("{path}", path)), qPrintable(lines.first()));
    }
    if (picture) {
        QCOMPARE(label.pixmap().size(), QSize(100, 140));
        QCOMPARE(label.text(), QString());
    } else {
        QVERIFY(label.pixmap().isNull());
        QCOMPARE(label.text(), QString("нет изображения"));
    }
}

void TestScreenPieces::unknown_device_has_no_picture()
{
    PictureLabel label;
    QStringList lines;
    for (const QString &id : {QString("FFFF"), QString()}) {
        label.show_device(id, PictureLabel::ReportMissingFile, [&](const QString &l) { lines << l; });
        QCOMPARE(label.text(), QString("нет изображения"));
    }
    QCOMPARE(lines, QStringList());
}

namespace {
std::optional<Response> reply_with_code(int code)
{
    Response response;
    response.response_code = static_cast<quint8>(code);
    response.device_status = 0;
    return response;
}
} // namespace

void TestScreenPieces::write_report_lines_data()
{
    QTest::addColumn<int>("code");   // -1: no reply
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("done") << 0 << true << QStringList{"✅ Записано"};
    QTest::newRow("warning 8") << 8 << true
                               << QStringList{"✅ Записано", "⚠️ предупреждение: установлено ближайшее допустимое значение (код 8)"};
    QTest::newRow("write protected") << 7 << false << QStringList{"❌ Не записано: защита от записи (код 7)"};
    QTest::newRow("access restricted") << 16 << false << QStringList{"❌ Не записано: доступ ограничен (код 16)"};
    QTest::newRow("no reply") << -1 << false << QStringList{"❌ Не записано: прибор не ответил"};
}

void TestScreenPieces::write_report_lines()
{
    QFETCH(int, code);
    QFETCH(bool, done);
    QFETCH(QStringList, lines);
    LogPane log;
    const auto response = code < 0 ? std::nullopt : reply_with_code(code);
    QCOMPARE(report_write(&log, judge_write(response), "✅ Записано", "❌ Не записано"), done);
    QCOMPARE(log.toPlainText().split('\n'), lines);
}

void TestScreenPieces::block_read_closing_line_data()
{
    QTest::addColumn<QList<bool>>("got");
    QTest::addColumn<QString>("line");
    QTest::newRow("every read got its value") << QList<bool>{true, true, true} << "✅ Блок прочитан";
    QTest::newRow("one read got nothing") << QList<bool>{true, false, true} << "⚠️ Блок прочитан не полностью";
    QTest::newRow("no read got anything") << QList<bool>{false, false} << "❌ Блок не прочитан";
    QTest::newRow("a single read that got nothing") << QList<bool>{false} << "❌ Блок не прочитан";
}

void TestScreenPieces::block_read_closing_line()
{
    QFETCH(QList<bool>, got);
    QFETCH(QString, line);
    LogPane log;
    ReadTally reads;
    for (const bool one : got)
        QCOMPARE(reads.count(one), one);
    reads.close(&log, QStringLiteral("Блок прочитан"), QStringLiteral("Блок не прочитан"));
    QCOMPARE(log.toPlainText(), line);
}

void TestScreenPieces::header_buttons_data()
{
    QTest::addColumn<bool>("right_end");
    QTest::addColumn<int>("first_gap");
    QTest::addColumn<int>("gap");
    QTest::newRow("after the title") << false << 40 << 8;
    QTest::newRow("at the right end") << true << 5 << 0;
}

void TestScreenPieces::header_buttons()
{
    QFETCH(bool, right_end);
    QFETCH(int, first_gap);
    QFETCH(int, gap);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *block = new BlockFrame("Выходные сигналы",
                                 {right_end ? HeaderButtons::RightEnd : HeaderButtons::AfterTitle, first_gap, gap});
    layout->addWidget(block);
    QPushButton *read = block->add_button("📥 Прочитать");
    QPushButton *write = block->add_button("💾 Записать");
    block->add_row("Макс. расход (20 мА):", new QLineEdit);
    window.resize(700, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(write->geometry().left() - read->geometry().right() - 1, gap);
    QVERIFY(read->geometry().top() < block->grid()->itemAtPosition(0, 1)->widget()->geometry().top());
    if (right_end) {
        QCOMPARE(write->geometry().right() + 1 + first_gap, block->contentsRect().right() + 1 - 8);
    } else {
        const QLabel *title = block->findChild<QLabel *>();
        QCOMPARE(title->text(), QString("Выходные сигналы"));
        QCOMPARE(read->geometry().left() - title->geometry().right() - 1, first_gap);
        QVERIFY(write->geometry().right() < block->width() / 2 + 150);
    }
}

void TestScreenPieces::rows_carry_their_label()
{
    BlockFrame block("Дополнительные параметры", {});
    auto *entry = new QLineEdit;
    auto *box = new ChoiceBox;
    block.add_row("Отсечка малых расходов:", entry, "% от диапазона");
    block.add_row("Направление потока:", box);
    QCOMPARE(qobject_cast<QLabel *>(block.grid()->itemAtPosition(0, 0)->widget())->buddy(), entry);
    QCOMPARE(qobject_cast<QLabel *>(block.grid()->itemAtPosition(0, 2)->widget())->text(), QString("% от диапазона"));
    QCOMPARE(qobject_cast<QLabel *>(block.grid()->itemAtPosition(1, 0)->widget())->buddy(), box);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(entry);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QString("Отсечка малых расходов:"));

    // A field with a drop-down beside it, in the same cell, keeps its label's name.
    auto *upper = new QLineEdit;
    auto *unit = new ChoiceBox;
    block.add_row("Макс. расход (20 мА):", upper, unit);
    QCOMPARE(qobject_cast<QLabel *>(block.grid()->itemAtPosition(2, 0)->widget())->buddy(), upper);
    QCOMPARE(unit->parentWidget(), &block);
    QCOMPARE(QAccessible::queryAccessibleInterface(upper)->text(QAccessible::Name), QString("Макс. расход (20 мА):"));
}

void TestScreenPieces::read_sequence_order_and_errors()
{
    QWidget screen;
    LogPane log;
    QStringList ran;
    start_read_sequence(&screen, nullptr, &log,
                        {{"Информация о приборе", [&] { ran << "info"; }},
                         {"Выходные сигналы", [&] { ran << "outputs"; throw std::runtime_error("нет связи"); }},
                         {"Дополнительные параметры", [&] { ran << "extra"; }}});
    QCOMPARE(ran, QStringList());   // deferred: the window is drawn first
    QTRY_COMPARE(ran, (QStringList{"info", "outputs", "extra"}));
    QTest::qWait(120);
    QCOMPARE(ran.size(), 3);
    QCOMPARE(log.toPlainText(), QString("❌ Выходные сигналы: нет связи"));
}

void TestScreenPieces::read_sequence_ends_with_its_screen()
{
    auto *screen = new QWidget;
    LogPane log;
    QStringList ran;
    start_read_sequence(screen, nullptr, &log,
                        {{"Информация о приборе", [&] { ran << "info"; delete screen; }},
                         {"Выходные сигналы", [&] { ran << "outputs"; }}});
    QTRY_COMPARE(ran, QStringList{"info"});
    QTest::qWait(200);
    QCOMPARE(ran, QStringList{"info"});
    QCOMPARE(log.toPlainText(), QString());
}

namespace {
struct TestFullRead {
    QStringList errors;
};
} // namespace

void TestScreenPieces::full_read_flow_data()
{
    QTest::addColumn<QString>("step");   // the step that raises, or "cancel" when the user cancels
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("lines");   // {path}: the path chosen
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << "" << QStringList{} << true << true << QStringList{"сохранено в {path}"} << true;
    QTest::newRow("saved with read errors")
        << "" << QStringList{"Диапазон: нет данных"} << true << true
        << QStringList{"сохранено в {path}", "• Диапазон: нет данных"} << true;
    // A full read that fails touches neither the screen nor the disk.
    QTest::newRow("the read raises") << "read" << QStringList{} << false << false
                                     << QStringList{"не прочитано: нет связи"} << false;
    QTest::newRow("cancelled") << "cancel" << QStringList{} << true << true << QStringList{} << false;
    // Building the report is guarded like the save itself.
    QTest::newRow("the report raises") << "report" << QStringList{} << true << true
                                       << QStringList{"не сохранено: нет связи"} << false;
}

void TestScreenPieces::full_read_flow()
{
    QFETCH(QString, step);
    QFETCH(QStringList, errors);
    QFETCH(bool, filled);
    QFETCH(bool, asked);
    QFETCH(QStringList, lines);
    QFETCH(bool, saved);
    LogPane log;
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    QStringList proposed;
    const ReportSaveDialog ask = [&](const QString &name) -> std::optional<QString> {
        proposed << name;
        return step == "cancel" ? std::nullopt : std::optional<QString>(path);
    };
    const FullReadLines texts{
        "meter", [](const QString &e) { return "не прочитано: " + e; },
        [](const QString &e) { return "не сохранено: " + e; },
        [](const QString &where, const QStringList &read_errors) {
            QStringList out{"сохранено в " + where};
            for (const QString &e : read_errors)
                out << "• " + e;
            return out;
        }};
    bool was_filled = false;
    SimulatedMeter<ElectromagExpDevice> meter(sim::DeviceKind::Electromag);
    read_fill_save<TestFullRead>(
        &log, *meter.device, 1, ask, texts,
        [&]() -> TestFullRead {
            if (step == "read")
                throw std::runtime_error("нет связи");
            return {errors};
        },
        [&](const TestFullRead &) { was_filled = true; },
        [&](const TestFullRead &) -> QString {
            if (step == "report")
                throw std::runtime_error("нет связи");
            return "отчёт\n";
        });
    settle();
    QCOMPARE(was_filled, filled);
    QCOMPARE(proposed.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(QRegularExpression("^meter_\\d{8}_\\d{6}\\.txt$").match(proposed[0]).hasMatch(),
                 qPrintable(proposed[0]));
    QCOMPARE(log.toPlainText(), lines.join('\n').replace("{path}", path));
    QCOMPARE(QFile::exists(path), saved);
}

void TestScreenPieces::file_dialog_types_data()
{
    QTest::addColumn<DialogRun>("run");
    QTest::addColumn<QString>("type");

    QTest::newRow("report") << DialogRun([](QWidget *w) { report_save_dialog(w)("r.txt"); })
                            << "Текстовые файлы (*.txt)";
    QTest::newRow("samples") << DialogRun([](QWidget *w) { csv_save_dialog(w)("s.csv"); })
                             << "Файлы CSV (*.csv)";
    QTest::newRow("configuration saved")
        << DialogRun([](QWidget *w) { json_save_dialog(w)("c.json"); }) << "Файлы JSON (*.json)";
    QTest::newRow("configuration opened")
        << DialogRun([](QWidget *w) { json_open_dialog(w)(); }) << "Файлы JSON (*.json)";
}

// The dialog as the user meets it: its file types read while it is shown, then cancelled.
void TestScreenPieces::file_dialog_types()
{
    QFETCH(DialogRun, run);
    QFETCH(QString, type);
    QWidget owner;
    QStringList filters;
    QTimer::singleShot(0, [&filters] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        dialog->reject();
    });
    run(&owner);
    QCOMPARE(filters, QStringList({type, "Все файлы (*)"}));
}

QTEST_MAIN(TestScreenPieces)
#include "test_screen_pieces.moc"
