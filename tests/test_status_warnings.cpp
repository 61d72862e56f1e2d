// The field device status decides the signs of a screen: while the meter's
// replies carry a fault bit, each block's result says so once with the bits'
// words and no "✅", the readings table carries the caveat, the status line
// says what to check; the service screen's report begins with the fault.
#include "devices/device_status.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/block_frame.h"
#include "guis/device_status_line.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_outputs_block.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_outputs_block.h"
#include "expected_files.h"
#include "screen_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using ElectromagUser = ScreenFixture<ElectromagReaderFrame, ElectromagDevice>;
using ElectromagService = ScreenFixture<ElectromagExpReaderFrame, ElectromagExpDevice>;
using VortexUser = ScreenFixture<VortexReaderFrame, VortexDevice>;
using VortexService = ScreenFixture<VortexExpReaderFrame, VortexExpDevice>;

QString caveat_line(const QString &words)
{
    return QStringLiteral("⚠️ Прибор сообщает: %1 — результат может быть недостоверен").arg(words);
}

// One of the four screens, whichever family and level, on a meter that
// starts without notes: the tests set the bits they look at.
struct AnyScreen {
    explicit AnyScreen(const QString &name)
    {
        if (name == QStringLiteral("electromag user"))
            hold(std::make_shared<ElectromagUser>());
        else if (name == QStringLiteral("electromag service"))
            hold(std::make_shared<ElectromagService>());
        else if (name == QStringLiteral("vortex user"))
            hold(std::make_shared<VortexUser>());
        else
            hold(std::make_shared<VortexService>());
        state().cold_start = false;
        state().configuration_changed = false;
    }

    template <typename Fixture>
    void hold(std::shared_ptr<Fixture> f)
    {
        fixture = f;
        screen = [f]() -> ReaderFrame * { return f->screen.get(); };
        state = [f]() -> sim::State & { return f->meter.state(); };
        mark = [f] { f->mark(); };
        lines = [f] { return f->lines(); };
    }

    // The blocks with a "📥 Прочитать" button, by their class, and their buttons.
    QList<std::pair<QString, QPushButton *>> read_buttons() const
    {
        QList<std::pair<QString, QPushButton *>> buttons;
        for (BlockFrame *block : screen()->findChildren<BlockFrame *>())
            if (QPushButton *button = button_of(block, QStringLiteral("📥 Прочитать")))
                buttons << std::pair(QString::fromLatin1(block->metaObject()->className()), button);
        return buttons;
    }

    // What the log says for one press of `button`.
    QStringList lines_of(QPushButton *button) const
    {
        mark();
        button->click();
        settle();
        return lines();
    }

    std::shared_ptr<void> fixture;
    std::function<ReaderFrame *()> screen;
    std::function<sim::State &()> state;
    std::function<void()> mark;
    std::function<QStringList()> lines;
};

// The lines of a result told under `words`: each "✅" line of the same result
// told under a clear status, with "⚠️" instead, and the words after the first.
QStringList under_fault(const QStringList &clear_lines, const QString &words)
{
    QStringList lines;
    bool said = false;
    for (const QString &line : clear_lines) {
        if (!line.startsWith(QStringLiteral("✅ "))) {
            lines << line;
            continue;
        }
        lines << QStringLiteral("⚠️") + line.mid(1);
        if (!said)
            lines << caveat_line(words);
        said = true;
    }
    return lines;
}

const QStringList SCREENS{"electromag user", "electromag service", "vortex user", "vortex service"};

QString file_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestStatusWarnings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void block_results_carry_the_fault_data();
    void block_results_carry_the_fault();
    void pressed_block_names_the_bits_data();
    void pressed_block_names_the_bits();
    void read_sequence_says_it_once_per_block_data();
    void read_sequence_says_it_once_per_block();
    void readings_carry_the_fault_data();
    void readings_carry_the_fault();
    void continuous_reading_carries_the_fault();
    void status_line_says_what_to_check_data();
    void status_line_says_what_to_check();
    void report_begins_with_the_fault_data();
    void report_begins_with_the_fault();
};

void TestStatusWarnings::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("tarvolen-test-status-warnings"));
}

void TestStatusWarnings::block_results_carry_the_fault_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("words");
    const QList<std::tuple<const char *, int, const char *>> statuses{
        {"device malfunction", 0x80, "неисправность прибора"},
        {"loop current saturated", 0x04, "ток петли в насыщении"},
        {"non-primary variable out of limits", 0x02, "неосновная переменная вне пределов"},
        {"primary variable out of limits", 0x01, "основная переменная вне пределов"},
        {"malfunction among notes", 0xE9, "неисправность прибора, основная переменная вне пределов"},
        {"notes only", 0x68, ""},
    };
    for (const QString &screen : SCREENS)
        for (const auto &[name, bits, words] : statuses)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(screen, QLatin1String(name))))
                << screen << bits << QString::fromUtf8(words);
}

// Every block's read, once under a clear status and once under the bits: the
// same texts, and under a fault bit no "✅", the words once, right after the
// result's first line that would have had it.
void TestStatusWarnings::block_results_carry_the_fault()
{
    QFETCH(QString, screen);
    QFETCH(int, bits);
    QFETCH(QString, words);
    AnyScreen s(screen);
    const auto buttons = s.read_buttons();
    QVERIFY(buttons.size() >= 3);
    for (const auto &[block, button] : buttons) {
        s.state().device_status = 0;
        const QStringList clear = s.lines_of(button);
        QVERIFY2(!clear.filter(QRegularExpression("^✅ ")).isEmpty(), qPrintable(block + ": " + clear.join(" | ")));
        QVERIFY2(clear.filter(QStringLiteral("Прибор сообщает")).isEmpty(), qPrintable(clear.join(" | ")));

        s.state().device_status = quint8(bits);
        const QStringList told = s.lines_of(button);
        QCOMPARE(told, words.isEmpty() ? clear : under_fault(clear, words));
    }
    // A clear status again: the plain "✅".
    s.state().device_status = 0;
    const QStringList again = s.lines_of(buttons.first().second);
    QVERIFY2(again.filter(QRegularExpression("^⚠️")).isEmpty(), qPrintable(again.join(" | ")));
}

void TestStatusWarnings::pressed_block_names_the_bits_data()
{
    QTest::addColumn<bool>("vortex");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("electromagnetic, malfunction")
        << false << 0x80
        << QStringList{"⚠️ Диапазон прочитан", caveat_line("неисправность прибора"),
                       "⚠️ Цена импульса (прочитано): 0.01 м³"};
    QTest::newRow("electromagnetic, clear") << false << 0x00
                                            << QStringList{"✅ Диапазон прочитан", "✅ Цена импульса (прочитано): 0.01 м³"};
    QTest::newRow("vortex, saturated current")
        << true << 0x04 << QStringList{"⚠️ Диапазон прочитан", caveat_line("ток петли в насыщении")};
    QTest::newRow("vortex, configuration changed") << true << 0x40 << QStringList{"✅ Диапазон прочитан"};
}

// The block "Выходные сигналы" as the user reads it, word for word.
void TestStatusWarnings::pressed_block_names_the_bits()
{
    QFETCH(bool, vortex);
    QFETCH(int, bits);
    QFETCH(QStringList, lines);
    AnyScreen s(vortex ? "vortex user" : "electromag user");
    s.state().device_status = quint8(bits);
    QWidget *outputs = vortex ? static_cast<QWidget *>(s.screen()->findChild<VortexOutputsBlock *>())
                              : s.screen()->findChild<ElectromagOutputsBlock *>();
    QVERIFY(outputs);
    QCOMPARE(s.lines_of(button_of(outputs, QStringLiteral("📥 Прочитать"))), lines);
}

void TestStatusWarnings::read_sequence_says_it_once_per_block_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("blocks");   // the steps whose result has a "✅" line
    QTest::newRow("electromag user") << "electromag user" << 3;
    QTest::newRow("electromag service") << "electromag service" << 4;
    QTest::newRow("vortex user") << "vortex user" << 3;
    // Its medium's read reads the outputs too, so their own step reads nothing.
    QTest::newRow("vortex service") << "vortex service" << 3;
}

// The screen's read as the window opens it: each block's result once, none
// with "✅"; the status line names the fault and what to check.
void TestStatusWarnings::read_sequence_says_it_once_per_block()
{
    QFETCH(QString, screen);
    QFETCH(int, blocks);
    AnyScreen s(screen);
    s.state().device_status = device_status::MALFUNCTION;
    s.mark();
    s.screen()->read_all();
    settle();
    QTRY_VERIFY(!read_sequence_running(s.screen()));
    const QStringList lines = s.lines();
    QCOMPARE(lines.filter(QRegularExpression("^✅")), QStringList());
    QCOMPARE(lines.count(caveat_line("неисправность прибора")), blocks);
    QCOMPARE(s.screen()->status_line()->text(),
             QStringLiteral("❌ Состояние прибора: неисправность прибора — проверьте электронику и подключение датчика"));
}

void TestStatusWarnings::readings_carry_the_fault_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("words");
    for (const QString &screen : SCREENS) {
        QTest::newRow(qPrintable(screen + ", malfunction")) << screen << 0x80 << "неисправность прибора";
        QTest::newRow(qPrintable(screen + ", both variables out of limits"))
            << screen << 0x03 << "неосновная переменная вне пределов, основная переменная вне пределов";
        QTest::newRow(qPrintable(screen + ", cold start")) << screen << 0x20 << "";
        QTest::newRow(qPrintable(screen + ", clear")) << screen << 0x00 << "";
    }
}

// "📥 Прочитать" of the readings: the caveat row first, then the readings
// rows as under a clear status.
void TestStatusWarnings::readings_carry_the_fault()
{
    QFETCH(QString, screen);
    QFETCH(int, bits);
    QFETCH(QString, words);
    AnyScreen s(screen);
    ReadingsBlock *readings = s.screen()->readings_block();
    const auto captions = [readings] {
        QStringList out;
        for (const QString &row : readings->table()->rows())
            out << row.section(QStringLiteral(": "), 0, 0);
        return out;
    };
    readings->read_current_values();
    settle();
    const QStringList clear = captions();
    QVERIFY(clear.size() >= 4);
    const int clear_height = readings->table()->sizeHint().height();

    s.state().device_status = quint8(bits);
    s.mark();
    readings->read_current_values();
    settle();
    const QStringList rows = readings->table()->rows();
    if (words.isEmpty()) {
        QCOMPARE(captions(), clear);
        QCOMPARE(s.lines(), QStringList{"✅ Текущие показания успешно прочитаны"});
        return;
    }
    QCOMPARE(rows.first(), QStringLiteral("⚠️ Прибор сообщает: ") + words);
    QCOMPARE(captions().mid(1), clear);
    QCOMPARE(s.lines(), (QStringList{"⚠️ Текущие показания успешно прочитаны", caveat_line(words)}));
    // The table grows by the row rather than hiding the last reading.
    QVERIFY(readings->table()->sizeHint().height() > clear_height);

    // A clear status: the caveat goes.
    s.state().device_status = 0;
    readings->read_current_values();
    settle();
    QCOMPARE(captions(), clear);
    QCOMPARE(readings->table()->sizeHint().height(), clear_height);
}

// The samples of the continuous reading carry the caveat while their replies
// have a fault bit, and lose it when they no longer do.
void TestStatusWarnings::continuous_reading_carries_the_fault()
{
    AnyScreen s("vortex user");
    s.state().device_status = device_status::PRIMARY_OUT_OF_LIMITS;
    ReadingsBlock *readings = s.screen()->readings_block();
    MonitorPanel *panel = readings->monitor();
    QTest::mouseClick(panel->toggle_button(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(readings->table()->rows().value(0),
                              QStringLiteral("⚠️ Прибор сообщает: основная переменная вне пределов"), 10000);
    s.state().device_status = 0;
    QTRY_VERIFY_WITH_TIMEOUT(!readings->table()->rows().value(0).startsWith(QStringLiteral("⚠️")), 10000);
    QTest::mouseClick(panel->toggle_button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->running(), 10000);
}

void TestStatusWarnings::status_line_says_what_to_check_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("check");
    for (const QString &screen : SCREENS) {
        QTest::newRow(qPrintable(screen + ", malfunction"))
            << screen << 0x80 << "проверьте электронику и подключение датчика";
        QTest::newRow(qPrintable(screen + ", saturated current"))
            << screen << 0x04 << "проверьте диапазон токового выхода 4–20 мА";
        QTest::newRow(qPrintable(screen + ", non-primary variable"))
            << screen << 0x02 << "проверьте пределы неосновных переменных";
        QTest::newRow(qPrintable(screen + ", primary variable")) << screen << 0x01 << "проверьте расход и пределы датчика";
        QTest::newRow(qPrintable(screen + ", fixed current")) << screen << 0x08 << "";
    }
}

void TestStatusWarnings::status_line_says_what_to_check()
{
    QFETCH(QString, screen);
    QFETCH(int, bits);
    QFETCH(QString, check);
    AnyScreen s(screen);
    s.state().device_status = quint8(bits);
    s.screen()->readings_block()->read_current_values();
    settle();
    const QString line = s.screen()->status_line()->text();
    if (check.isEmpty())
        QVERIFY2(!line.contains(QStringLiteral("проверьте")), qPrintable(line));
    else
        QVERIFY2(line.endsWith(QStringLiteral(" — ") + check), qPrintable(line));
}

void TestStatusWarnings::report_begins_with_the_fault_data()
{
    QTest::addColumn<bool>("vortex");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("first_line");
    QTest::addColumn<QString>("status");   // in the report's heading
    const QString malfunction = QStringLiteral(
        "Состояние прибора во время чтения: неисправность прибора — значения отчёта могут быть недостоверны");
    QTest::newRow("electromagnetic, malfunction") << false << 0x80 << malfunction << "неисправность прибора";
    QTest::newRow("vortex, malfunction") << true << 0x80 << malfunction << "неисправность прибора";
    QTest::newRow("electromagnetic, saturated current")
        << false << 0x04
        << "Состояние прибора во время чтения: ток петли в насыщении — значения отчёта могут быть недостоверны"
        << "ток петли в насыщении";
    QTest::newRow("vortex, configuration changed") << true << 0x40 << "" << "конфигурация изменена";
}

// "Прочитать всё и сохранить": the report's values as under a clear status,
// the status in its heading, with the fault's line ahead of them.
void TestStatusWarnings::report_begins_with_the_fault()
{
    QFETCH(bool, vortex);
    QFETCH(int, bits);
    QFETCH(QString, first_line);
    AnyScreen s(vortex ? "vortex service" : "electromag service");
    QTemporaryDir dir;
    const auto save_report = [&](const QString &name) {
        const QString path = dir.filePath(name);
        if (vortex)
            static_cast<VortexExpReaderFrame *>(s.screen())->ask_save_path = [path](const QString &) { return path; };
        else
            static_cast<ElectromagExpReaderFrame *>(s.screen())->ask_save_path = [path](const QString &) {
                return path;
            };
        s.screen()->read_all_and_save();
        settle();
        return file_text(path);
    };
    QFETCH(QString, status);
    const ReportParts clear = report_parts(save_report(QStringLiteral("clear.txt")));
    QCOMPARE(clear.fault_line, QString());
    QVERIFY(clear.body.startsWith(QStringLiteral("[Информация о приборе]")));
    QCOMPARE(heading_value(clear, QStringLiteral("Состояние прибора: ")), QStringLiteral("неисправностей нет"));

    s.state().device_status = quint8(bits);
    const ReportParts told = report_parts(save_report(QStringLiteral("told.txt")));
    QCOMPARE(told.fault_line, first_line);
    QCOMPARE(told.body, clear.body);
    QCOMPARE(heading_value(told, QStringLiteral("Состояние прибора: ")), status);
}

QTEST_MAIN(TestStatusWarnings)
#include "test_status_warnings.moc"
