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
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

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

QVariantMap electromag_complete()
{
    return {{"device_info", QVariantMap{}},
            {"current_values", QVariantMap{{"current", 11.996}, {"pv_unit", 19}, {"pv", 25.5},
                                           {"sv_unit", 43}, {"sv", 1488.256}, {"tv_unit", 43},
                                           {"tv", 1500.257}, {"qv_unit", 43}, {"qv", 12.001}}},
            {"outputs", QVariantMap{{"unit_code", 19}, {"max_flow", 100.0}, {"min_flow", 0.0},
                                    {"pulse_price_code", 5}, {"pulse_price_text", "0.01 м³"}}},
            {"extra", QVariantMap{{"damping_time_code", 6}, {"damping_time_text", "10"},
                                  {"flow_direction", 2}, {"low_flow_cutoff", 0.5}, {"empty_pipe_diag", 1}}}};
}

QVariantMap electromag_without_live_values()
{
    return {{"current_values", QVariantMap{}},
            {"outputs", QVariantMap{{"max_flow", 50.0}, {"pulse_price_code", 9}, {"pulse_price_text", ""}}},
            {"extra", QVariantMap{{"flow_direction", 1}, {"empty_pipe_diag", 2}}}};
}

// Range and damping failed; the live readings lack the forward total's unit.
QVariantMap electromag_with_read_errors()
{
    return {{"current_values", QVariantMap{{"current", 4.0}, {"pv_unit", 19}, {"pv", 1.5}, {"tv_unit", QVariant()},
                                           {"tv", 2.0}, {"qv_unit", 41}, {"qv", 3.0}, {"sv_unit", 41}, {"sv", 1.0}}},
            {"outputs", QVariantMap{{"pulse_price_code", 2}, {"pulse_price_text", "0.1 м³"}}},
            {"extra", QVariantMap{{"flow_direction", 0}, {"low_flow_cutoff", 0.0}, {"empty_pipe_diag", 0}}}};
}

QVariantMap vortex_identity(const QString &descriptor)
{
    return {{"model", "Кредан-А"}, {"device_id", "C2D9"}, {"serial_number", 172892u},
            {"tag", "FT-202"}, {"descriptor", descriptor}, {"date", "14.03.2024"},
            {"date_tuple", QVariantList{14, 3, 2024}}, {"long_tag", "Kredan steam line"}, {"message", "STEAM 2"}};
}

const QVariantMap VORTEX_OUTPUTS{{"unit_code", 19}, {"max_flow", 200.0}, {"min_flow", 0.0}, {"avg_damping", 2.5}};

QVariantMap vortex_complete()
{
    return {{"device_info", vortex_identity("")},
            {"current_values", QVariantMap{{"current", 12.3456}, {"pv_unit", 19}, {"pv", 3.14159},
                                           {"sv_unit", 57}, {"sv", 45.6789}, {"tv_unit", 43},
                                           {"tv", 1234.5}, {"qv_unit", 43}, {"qv", 7.0}}},
            {"outputs", VORTEX_OUTPUTS},
            {"media", QVariantMap{{"vortex_mode", 2}, {"liquid_density", 998.2}, {"liquid_density_unit", 91},
                                  {"gas_density", double(1.205f)}, {"gas_density_unit", 92},
                                  {"gas_press", 101.325}, {"gas_press_unit", 12},
                                  {"gas_temperature", 20.0}, {"gas_temperature_unit", 32}}}};
}

QVariantMap vortex_without_layout_file()
{
    return {{"device_info", vortex_identity("FACTORY 7")},
            {"current_values", QVariantMap{{"current", 3.8}, {"pv_unit", 19}, {"pv", -0.25},
                                           {"sv_unit", 57}, {"tv_unit", 43}, {"tv", 0.0}}},
            {"outputs", VORTEX_OUTPUTS},
            {"media", QVariantMap{}}};
}

// No range, no live values, the liquid branch refused; the gas branch gave an
// unknown mode, a pressure without its unit and no temperature.
QVariantMap vortex_with_read_errors()
{
    return {{"device_info", QVariantMap{{"tag", ""}, {"descriptor", ""}, {"date", "—"},
                                        {"date_tuple", QVariantList{0, 3, 2024}}}},
            {"current_values", QVariantMap{}},
            {"outputs", QVariantMap{}},
            {"media", QVariantMap{{"vortex_mode", 9}, {"gas_density", 0.7}, {"gas_density_unit", 92},
                                  {"gas_press", 0.5}, {"gas_press_unit", QVariant()},
                                  {"gas_temperature", QVariant()}, {"gas_temperature_unit", 32}}}};
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void report_text_data();
    void report_text();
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
    QTest::addColumn<bool>("electromag");
    QTest::addColumn<QStringList>("identity");   // the electromagnetic screen's texts; empty: a fresh screen
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("expected_file");

    QTest::newRow("electromagnetic, complete")
        << true
        << QStringList{"Модель: Сорвел-А", "FT-101", "123456", "Sorvel FT-101 water inlet", "SORVEL DN100 LINE 1",
                       "1.0234"}
        << electromag_complete() << QStringList() << "electromag_complete.txt";
    QTest::newRow("electromagnetic, without live values")
        << true << QStringList{"Модель: Сорвел-А", "—", "SN 42", "—", "HELLO", "1.23457e+06"}
        << electromag_without_live_values() << QStringList() << "electromag_without_live_values.txt";
    QTest::newRow("electromagnetic, two read errors")
        << true << QStringList() << electromag_with_read_errors()
        << QStringList{"Диапазон: нет данных", "Демпфирование: нет данных"} << "electromag_two_read_errors.txt";
    QTest::newRow("vortex, complete") << false << QStringList() << vortex_complete() << QStringList()
                                      << "vortex_complete.txt";
    QTest::newRow("vortex, without the layout file")
        << false << QStringList() << vortex_without_layout_file()
        << QStringList{"Параметры среды — жидкость (Cmd144): Файл описания команд не найден: devices/hart_commands.json",
                       "Параметры среды — газ (Cmd144): Файл описания команд не найден: devices/hart_commands.json"}
        << "vortex_without_layout_file.txt";
    QTest::newRow("vortex, read errors")
        << false << QStringList() << vortex_with_read_errors()
        << QStringList{"Диапазон (Cmd15): нет данных", "Показания прибора (Cmd3): нет данных",
                       "Параметры среды — жидкость (Cmd144): команда не поддерживается (код 64)"}
        << "vortex_read_errors.txt";
}

void TestReports::report_text()
{
    QFETCH(bool, electromag);
    QFETCH(QStringList, identity);
    QFETCH(QVariantMap, data);
    QFETCH(QStringList, errors);
    QFETCH(QString, expected_file);

    const QString text = electromag ? electromag_report_text(identity_from(identity), data, errors)
                                    : vortex_report_text(data, errors);
    const QString expected = expected_text(expected_file);
    QCOMPARE(text.split('\n'), expected.split('\n'));   // names the first line that differs
    QCOMPARE(text, expected);
}

void TestReports::identity_texts_data()
{
    QTest::addColumn<QVariantMap>("device_info");
    QTest::addColumn<QStringList>("texts");   // model line, tag, descriptor, long tag, message, coefficient

    QTest::newRow("everything read")
        << QVariantMap{{"tag", "FT-101"}, {"descriptor", "123456"}, {"long_tag", "Sorvel water inlet"},
                       {"message", "LINE 1"}, {"sensor_coeff", double(1.0234f)}}
        << QStringList{"Модель: Сорвел-А", "FT-101", "123456", "Sorvel water inlet", "LINE 1", "1.0234"};
    QTest::newRow("empty texts keep the fresh dash")
        << QVariantMap{{"tag", ""}, {"descriptor", ""}, {"long_tag", ""}, {"message", ""}, {"sensor_coeff", 0.0}}
        << QStringList{"Модель: Сорвел-А", "—", "—", "—", "—", "0"};
    QTest::newRow("nothing read") << QVariantMap()
                                  << QStringList{"Модель: Сорвел-А", "—", "—", "—", "—", "—"};
    QTest::newRow("coefficient without a value")
        << QVariantMap{{"sensor_coeff", QVariant()}, {"tag", "T"}}
        << QStringList{"Модель: Сорвел-А", "T", "—", "—", "—", "—"};
    QTest::newRow("coefficient as text") << QVariantMap{{"sensor_coeff", "abc"}}
                                         << QStringList{"Модель: Сорвел-А", "—", "—", "—", "—", "abc"};
}

void TestReports::identity_texts()
{
    QFETCH(QVariantMap, device_info);
    QFETCH(QStringList, texts);
    const ElectromagIdentityTexts t = electromag_identity_texts(device_info, "Сорвел-А");
    QCOMPARE((QStringList{t.model_text, t.tag, t.descriptor, t.long_tag, t.message, t.sensor_coeff}), texts);
}

void TestReports::file_name_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("name");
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
    for (const QString &text : {QStringLiteral("первый\nотчёт\n"), QStringLiteral("второй\n")}) {
        const ReportSave saved = save_report(path, text);
        QVERIFY2(saved.saved, qPrintable(saved.error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), report_file_bytes(text));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
}

void TestReports::failed_save_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("disk refuses more bytes mid-write") << "size-limit";
    QTest::newRow("disk refuses a report smaller than a write buffer") << "small-size-limit";
    QTest::newRow("path through a file") << "not-a-folder";
}

void TestReports::failed_save_keeps_the_old_file()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    const QByteArray old_content = "старый отчёт\n";
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(old_content);
    }
    const QString new_text = QString("новая строка отчёта\n").repeated(2000);

    ReportSave saved;
    if (fault == "read-only") {
        if (geteuid() == 0)
            QSKIP("folder permissions do not stop root; the size-limit row covers a failed write as root");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        saved = save_report(path, new_text);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (fault == "size-limit") {
        FileSizeLimit limit(1024);
        saved = save_report(path, new_text);
    } else if (fault == "small-size-limit") {
        FileSizeLimit limit(64);
        saved = save_report(path, QString("новая строка отчёта\n").repeated(5));
    } else {
        saved = save_report(path + "/inner.txt", new_text);
    }

    QVERIFY(!saved.saved);
    QVERIFY2(!saved.error.isEmpty(), "the failure gives its reason");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old_content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});   // no partial file left
}

QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
