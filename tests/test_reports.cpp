// The two full-read report texts against files written by hand, the identity
// texts of a freshly opened screen, the proposed file name and the atomic save.
#include "reports/electromag_report.h"
#include "reports/report_file.h"
#include "reports/vortex_report.h"
#include "expected_files.h"
#include "utils/number_text.h"
#include "file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include <unistd.h>

// Lets test columns carry these structs inside a QVariant. The macro has to stand at global scope,
// and the nested DeviceInfo needs its own line because identity_texts_data() has a column of that
// type.
Q_DECLARE_METATYPE(ElectromagFullData)
Q_DECLARE_METATYPE(ElectromagFullData::DeviceInfo)
Q_DECLARE_METATYPE(VortexFullData)

namespace {

// Takes either no texts or all six, in the order model, tag, descriptor, long tag, message,
// coefficient. A shorter non-empty list would be indexed past its end.
ElectromagIdentityTexts identity_from(const QStringList &texts)
{
    ElectromagIdentityTexts identity;
    if (texts.isEmpty())
        return identity;   // a fresh screen: every text "—"
    identity.model_text = texts[0];
    identity.tag = texts[1];
    identity.descriptor = texts[2];
    identity.long_tag = texts[3];
    identity.message = texts[4];
    identity.sensor_coeff = texts[5];
    return identity;
}

// After the current come four pairs, unit code first and value second. Swapping the two in a call
// still compiles, because int and double convert silently.
LiveReadings live(double current, int pv_unit, double pv, int sv_unit, double sv, int tv_unit, double tv, int qv_unit,
                  double qv)
{
    return {current, pv_unit, pv, sv_unit, sv, tv_unit, tv, qv_unit, qv};
}

// The values here are tied to electromag_complete.txt: a number changed in one must be changed in
// the other.
ElectromagFullData electromag_complete()
{
    ElectromagFullData data;
    data.current_values = live(11.996, 19, 25.5, 43, 1488.256, 43, 1500.257, 43, 12.001);
    data.outputs.unit_code = 19;
    data.outputs.max_flow = 100.0;
    data.outputs.min_flow = 0.0;
    data.outputs.pulse_price_code = 5;
    data.outputs.pulse_price_text = "0.01 м³";
    data.extra = {6, "10", 2, 0.5, 1};
    return data;
}

// The live values stay as constructed, and so do the range's unit and lower limit although its
// upper limit is set. The pulse price has a code but an empty text.
ElectromagFullData electromag_without_live_values()
{
    ElectromagFullData data;
    data.outputs.max_flow = 50.0;
    data.outputs.pulse_price_code = 9;
    data.outputs.pulse_price_text = "";
    data.extra.flow_direction = 1;
    data.extra.empty_pipe_diag = 2;
    return data;
}

// Range and damping failed; the live readings lack the forward total's unit.
ElectromagFullData electromag_with_read_errors()
{
    ElectromagFullData data;
    data.current_values = live(4.0, 19, 1.5, 41, 1.0, 0, 2.0, 41, 3.0);
    // live() takes plain ints and cannot express a missing unit, so the 0 passed above is a
    // placeholder that is removed here. The total's value, 2.0, stays.
    data.current_values.tv_unit.reset();
    data.outputs.pulse_price_code = 2;
    data.outputs.pulse_price_text = "0.1 м³";
    data.extra.flow_direction = 0;
    data.extra.low_flow_cutoff = 0.0;
    data.extra.empty_pipe_diag = 0;
    return data;
}

// The date is held twice, as text and as numbers, and the two must agree: "14.03.2024" and {14, 3,
// 2024}. The descriptor is a parameter because one report has it empty and the other filled.
VortexFullData::DeviceInfo vortex_identity(const QString &descriptor)
{
    VortexFullData::DeviceInfo info;
    info.model = "Кредан-А";
    info.device_id = "C2D9";
    info.serial_number = 172892u;
    info.tag = "FT-202";
    info.descriptor = descriptor;
    info.date = "14.03.2024";
    info.date_tuple = PartialDate{14, 3, 2024};
    info.long_tag = "Kredan steam line";
    info.message = "STEAM 2";
    return info;
}

// Shared by the complete report and the one without the layout file, so a change here touches both
// expected files.
VortexFullData::Outputs vortex_outputs()
{
    VortexFullData::Outputs outputs;
    outputs.unit_code = 19;
    outputs.max_flow = 200.0;
    outputs.min_flow = 0.0;
    outputs.avg_damping = 2.5;
    return outputs;
}

VortexFullData vortex_complete()
{
    VortexFullData data;
    data.device_info = vortex_identity("");
    data.current_values = live(12.3456, 19, 3.14159, 57, 45.6789, 43, 1234.5, 43, 7.0);
    data.outputs = vortex_outputs();
    // Filled by position: the mode, then liquid density, gas density, pressure and temperature,
    // each followed by its unit code. double(1.205f) is about 1.20500004, as a float from the
    // meter would be, and the report must still print 1.205.
    data.media = {2, 998.2, 91, double(1.205f), 92, 101.325, 12, 20.0, 32};
    return data;
}

VortexFullData vortex_without_layout_file()
{
    VortexFullData data;
    data.device_info = vortex_identity("FACTORY 7");
    // Set one by one because live() would demand all nine. The second variable gets a unit without
    // a value and the fourth gets nothing, while the 0.0 further down is a real reading. The media
    // stay empty, in line with the two Cmd144 errors in this row.
    data.current_values.current = 3.8;
    data.current_values.pv_unit = 19;
    data.current_values.pv = -0.25;
    data.current_values.sv_unit = 57;
    data.current_values.tv_unit = 43;
    data.current_values.tv = 0.0;
    data.outputs = vortex_outputs();
    return data;
}

// No range, no live values, the liquid branch refused; the gas branch gave an
// unknown mode, a pressure without its unit and no temperature.
VortexFullData vortex_with_read_errors()
{
    VortexFullData data;
    data.device_info.tag = "";
    data.device_info.descriptor = "";
    data.device_info.date = "—";
    // Day 0 is no calendar date, so the numbers are present but unusable, and the text beside them
    // is a dash.
    data.device_info.date_tuple = PartialDate{0, 3, 2024};
    data.media.vortex_mode = 9;
    data.media.gas_density = 0.7;
    data.media.gas_density_unit = 92;
    data.media.gas_press = 0.5;
    data.media.gas_temperature_unit = 32;
    return data;
}

} // namespace

// Qt Test runs each slot once for every row of the slot named the same with _data.
// save_creates_and_replaces() has no such partner and runs once.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void report_text_data();
    void report_text();
    void medium_lines_named_for_the_mode_data();
    void medium_lines_named_for_the_mode();
    void identity_texts_data();
    void identity_texts();
    void file_name_data();
    void file_name();
    void file_bytes_data();
    void file_bytes();
    void save_creates_and_replaces();
    void failed_save_keeps_the_old_file_data();
    void failed_save_keeps_the_old_file();
};

void TestReports::report_text_data()
{
    // Chooses the report function. A row still has to fill every column, so the data of the other
    // meter is passed as a default object and ignored.
    QTest::addColumn<bool>("electromag");
    QTest::addColumn<QStringList>("identity");   // the electromagnetic screen's texts; empty: a fresh screen
    QTest::addColumn<ElectromagFullData>("electromag_data");
    QTest::addColumn<VortexFullData>("vortex_data");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("expected_file");

    // The identity is given as the screen shows it, with the "Модель: " prefix and the coefficient
    // already formatted, because the report receives these texts and not the values behind them.
    QTest::newRow("electromagnetic, complete")
        << true
        << QStringList{"Модель: Сорвел-А", "FT-101", "123456", "Sorvel FT-101 water inlet", "SORVEL DN100 LINE 1",
                       "1.0234"}
        << electromag_complete() << VortexFullData() << QStringList() << "electromag_complete.txt";
    QTest::newRow("electromagnetic, without live values")
        << true << QStringList{"Модель: Сорвел-А", "—", "SN 42", "—", "HELLO", "1.23457e+06"}
        << electromag_without_live_values() << VortexFullData() << QStringList()
        << "electromag_without_live_values.txt";
    // The errors are a separate input, not derived from the data. A row must keep the two
    // consistent by hand: these two lines go with the range and damping left unset.
    QTest::newRow("electromagnetic, two read errors")
        << true << QStringList() << electromag_with_read_errors() << VortexFullData()
        << QStringList{"Диапазон: нет данных", "Демпфирование: нет данных"} << "electromag_two_read_errors.txt";
    QTest::newRow("vortex, complete") << false << QStringList() << ElectromagFullData() << vortex_complete()
                                      << QStringList() << "vortex_complete.txt";
    QTest::newRow("vortex, without the layout file")
        << false << QStringList() << ElectromagFullData() << vortex_without_layout_file()
        << QStringList{"Параметры среды — жидкость (Cmd144): Файл описания команд не найден: devices/hart_commands.json",
                       "Параметры среды — газ (Cmd144): Файл описания команд не найден: devices/hart_commands.json"}
        << "vortex_without_layout_file.txt";
    QTest::newRow("vortex, read errors")
        << false << QStringList() << ElectromagFullData() << vortex_with_read_errors()
        << QStringList{"Диапазон (Cmd15): нет данных", "Показания прибора (Cmd3): нет данных",
                       "Параметры среды — жидкость (Cmd144): команда не поддерживается (код 64)"}
        << "vortex_read_errors.txt";
}

void TestReports::report_text()
{
    QFETCH(bool, electromag);
    QFETCH(QStringList, identity);
    QFETCH(ElectromagFullData, electromag_data);
    QFETCH(VortexFullData, vortex_data);
    QFETCH(QStringList, errors);
    QFETCH(QString, expected_file);

    const QString text = electromag ? electromag_report_text(identity_from(identity), electromag_data, errors)
                                    : vortex_report_text(vortex_data, errors);
    const QString expected = expected_text(expected_file);
    QCOMPARE(text.split('\n'), expected.split('\n'));   // names the first line that differs
    QCOMPARE(text, expected);
}

void TestReports::medium_lines_named_for_the_mode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("lines");   // after the mode's line
    const QStringList densities{"Плотность жидкости: 998.2 г/см³", "Плотность газа: 1.205 кг/м³ (ст. усл.)"};
    // The numbers come from vortex_complete(), so a change there must be repeated here. Between
    // the gas and steam lists only the pressure and temperature labels differ; both densities keep
    // their names.
    const QStringList gas = densities + QStringList{"Давление газа: 101.325 кПа", "Температура газа: 20 °C"};
    const QStringList steam = densities + QStringList{"Давление пара: 101.325 кПа", "Температура пара: 20 °C"};
    // Every value the meter holds, whatever its mode.
    QTest::newRow("liquid") << 1 << gas;
    QTest::newRow("gas") << 3 << gas;
    QTest::newRow("steam, volume") << 4 << steam;
    QTest::newRow("superheated steam") << 5 << steam;
    QTest::newRow("saturated steam (T)") << 6 << steam;
    QTest::newRow("saturated steam (P)") << 7 << steam;
    // An unknown mode falls back to the gas wording and still lists all four values.
    QTest::newRow("a mode outside the table") << 9 << gas;
}

void TestReports::medium_lines_named_for_the_mode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, lines);
    VortexFullData data = vortex_complete();
    data.media.vortex_mode = mode;
    const QStringList text = vortex_report_text(data, {}).split('\n');
    // indexOf() with a regular expression needs the whole line to match, hence the trailing ".*".
    // It returns -1 when no line does, which the next check catches.
    const int at = text.indexOf(QRegularExpression("^Режим измерения: .*"));
    QVERIFY(at > 0);
    // Takes one element more than expected. With four lines that is the fifth, the empty piece
    // after the final line end; another medium line would appear in its place and fail the
    // comparison.
    QCOMPARE(text.mid(at + 1, lines.size() + 1), lines + QStringList{""});   // the report's last line end
}

void TestReports::identity_texts_data()
{
    using Info = ElectromagFullData::DeviceInfo;
    QTest::addColumn<Info>("device_info");
    QTest::addColumn<QStringList>("texts");   // model line, tag, descriptor, long tag, message, coefficient

    // The coefficient is a float widened to double, about 1.02339995, and must come out as
    // "1.0234". The date is filled in too but has no text among the six.
    QTest::newRow("everything read")
        << Info{{"FT-101", "123456", "Sorvel water inlet", "LINE 1"}, double(1.0234f), DayMonthYear{17, 5, 2024}}
        << QStringList{"Модель: Сорвел-А", "FT-101", "123456", "Sorvel water inlet", "LINE 1", "1.0234"};
    // An empty text counts as missing, but a coefficient of 0.0 is a value and shows as "0".
    QTest::newRow("empty texts keep the fresh dash")
        << Info{{"", "", "", ""}, 0.0, {}} << QStringList{"Модель: Сорвел-А", "—", "—", "—", "—", "0"};
    // The model line is there even when nothing was read, because the model name is a separate
    // argument.
    QTest::newRow("nothing read") << Info() << QStringList{"Модель: Сорвел-А", "—", "—", "—", "—", "—"};
    QTest::newRow("coefficient without a value")
        << Info{{"T", {}, {}, {}}, {}, {}} << QStringList{"Модель: Сорвел-А", "T", "—", "—", "—", "—"};
    // What the instrument sends that is no finite number reads as a missing value.
    QTest::newRow("coefficient that is no number")
        << Info{{}, std::numeric_limits<double>::quiet_NaN(), {}}
        << QStringList{"Модель: Сорвел-А", "—", "—", "—", "—", "—"};
}

void TestReports::identity_texts()
{
    QFETCH(ElectromagFullData::DeviceInfo, device_info);
    QFETCH(QStringList, texts);
    const ElectromagIdentityTexts t = electromag_identity_texts(device_info, "Сорвел-А");
    QCOMPARE((QStringList{t.model_text, t.tag, t.descriptor, t.long_tag, t.message, t.sensor_coeff}), texts);
}

void TestReports::file_name_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("name");
    // Single digits are padded with zeros, 9:30:05 giving 093005, so the names sort by time within
    // a prefix.
    QTest::newRow("morning") << "electromag" << QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5))
                             << "electromag_20250314_093005.txt";
    QTest::newRow("last second of the year") << "electromag" << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))
                                             << "electromag_20241231_235959.txt";
    QTest::newRow("midnight, vortex") << "vortex" << QDateTime(QDate(2025, 1, 2), QTime(0, 0, 0))
                                      << "vortex_20250102_000000.txt";
}

void TestReports::file_name()
{
    QFETCH(QString, prefix);
    QFETCH(QDateTime, time);
    QFETCH(QString, name);
    QCOMPARE(report_file_name(prefix, time), name);
}

void TestReports::file_bytes_data()
{
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<QByteArray>("bytes");
    // The unit is spelled out in bytes, d0 bc d0 90 for the two Cyrillic letters, so a look-alike
    // Latin A would fail. The blank line checks that two line ends in a row are both converted.
    QTest::newRow("Windows") << QByteArray("\r\n") << QByteArray("[Ток]\r\n\r\n12.00 \xd0\xbc\xd0\x90\r\n");
    QTest::newRow("Unix") << QByteArray("\n") << QByteArray("[Ток]\n\n12.00 \xd0\xbc\xd0\x90\n");
}

void TestReports::file_bytes()
{
    QFETCH(QByteArray, line_end);
    QFETCH(QByteArray, bytes);
    // UTF-8 without a byte-order mark, every line end converted, the last one too.
    QCOMPARE(report_file_bytes(QStringLiteral("[Ток]\n\n12.00 мА\n"), line_end), bytes);
}

void TestReports::save_creates_and_replaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    // The second text is shorter than the first, so any remainder of the old report left behind it
    // would show up in the comparison.
    for (const QString &text : {QStringLiteral("первый\nотчёт\n"), QStringLiteral("второй\n")}) {
        const ReportSave saved = save_report(path, text);
        QVERIFY2(saved.saved, qPrintable(saved.error));
        // Opened without the Text flag, so line ends are compared as stored. The file object ends
        // with each pass, and the next save does not meet a handle still open here.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), report_file_bytes(text));
    }
    // Nothing but the report may remain in the folder, so any temporary file used for the save has
    // to be gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
}

void TestReports::failed_save_keeps_the_old_file_data()
{
    // The name selects a branch in the test; one that matches no branch there would run as the
    // path through a file.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");   // the system's reason, in Russian
    QTest::newRow("read-only folder") << "read-only" << "доступ запрещён";
    QTest::newRow("disk refuses more bytes mid-write") << "size-limit" << "файл слишком велик";
    QTest::newRow("disk refuses a report smaller than a write buffer") << "small-size-limit" << "файл слишком велик";
    QTest::newRow("path through a file") << "not-a-folder" << "это не папка";
}

void TestReports::failed_save_keeps_the_old_file()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    const QByteArray old_content = "старый отчёт\n";
    {
        // The inner scope closes the file, which puts the old content on disk before the save
        // under test starts.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(old_content);
    }
    // A line is 37 bytes in UTF-8, or 38 with a Windows line end, so 2000 of them make at least
    // 74,000 bytes, far above the 1024 limit.
    const QString new_text = QString("новая строка отчёта\n").repeated(2000);

    ReportSave saved;
    if (fault == "read-only") {
        if (geteuid() == 0)
            QSKIP("folder permissions do not stop root; the size-limit row covers a failed write as root");
        // Without write permission on the folder no new file can be created or renamed in it,
        // while report.txt itself stays writable. A save that overwrote the old file in place
        // would therefore succeed here and fail the test.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        saved = save_report(path, new_text);
        // Restored before the first check, since a failing check returns at once and the temporary
        // folder could then not be emptied.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (fault == "size-limit") {
        FileSizeLimit limit(1024);
        saved = save_report(path, new_text);
    } else if (fault == "small-size-limit") {
        FileSizeLimit limit(64);
        // Five lines are at least 185 bytes: over the limit of 64, yet small enough to sit in a
        // write buffer. The refusal may then surface only when the buffer is flushed, and the save
        // must notice it there as well.
        saved = save_report(path, QString("новая строка отчёта\n").repeated(5));
    } else {
        // report.txt is a regular file, so using it as a folder in the path makes the system
        // refuse.
        saved = save_report(path + "/inner.txt", new_text);
    }

    QVERIFY(!saved.saved);
    // The error has to be the bare reason, with no path or prefix around it.
    QCOMPARE(saved.error, reason);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old_content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});   // no partial file left
}

// Report texts and saving need no widgets, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
