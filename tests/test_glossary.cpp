// Every text the program adds of its own says each thing by the one name of
// the glossary in docs/DEVELOPING.md («Words a user reads»): the progress of
// connecting and of the configuration's operations, the configuration's
// labels, the journal's labels and the command line's help and messages.
#include "app/connection_log.h"
#include "app/open_and_detect.h"
#include "config/config_families.h"
#include "config/config_file.h"
#include "devices/journal_context.h"
#include "devices/vortex_modes.h"
#include "headless/command_line.h"
#include "headless/command_table.h"
#include "journal/journal_reader.h"
#include "program_run.h"
#include "sim_link.h"
#include "sim_loop.h"
#include "sim_process.h"
#include "window_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <map>

namespace {

// A word the glossary refuses and how it is found: at the start of a word, a
// Russian word in any case, a Latin one as written.
struct Refused {
    // The word as the glossary quotes it, kept for the messages; found is the pattern built from
    // it.
    QString word;
    QRegularExpression found;
};

// Reads the refused words out of the table in the developers' document, so the test follows the
// glossary without a list of its own. Rows are taken from below the heading up to the next one
// that starts with "## ", and each text in «» in the third column is a word.
QList<Refused> refused_words()
{
    QFile file(QStringLiteral(TARVOLEN_DEVELOPING_PATH));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // A missing heading gives -1, and the loop then takes nothing; the_glossary_is_read catches
    // that, as an empty list would let any text pass.
    const int begin = lines.indexOf(QStringLiteral("## Words a user reads"));
    static const QRegularExpression quoted(QStringLiteral("«([^»]+)»"));
    QList<Refused> words;
    for (int i = begin + 1; begin >= 0 && i < lines.size() && !lines[i].startsWith(QLatin1String("## ")); ++i) {
        // A row starts and ends with a bar, so the split gives an empty text at either end: "| a |
        // b | c |" makes five cells, and the third column is cells[3].
        const QStringList cells = lines[i].split('|');
        if (!lines[i].startsWith(QLatin1String("| ")) || cells.size() < 5)
            continue;
        for (auto m = quoted.globalMatch(cells[3]); m.hasNext();) {
            const QString word = m.next().captured(1);
            const bool latin = word[0].unicode() < 0x80;
            // The lookbehind refuses a letter or digit before the word, but nothing limits what
            // follows, so endings are found too: «Cmd» is found in "Cmd15", while «Tag» is not
            // found in "SetTag". escape() keeps signs within a word from acting as pattern
            // characters.
            words << Refused{word, QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])")
                                                          + QRegularExpression::escape(word),
                                                      latin ? QRegularExpression::NoPatternOption
                                                            : QRegularExpression::CaseInsensitiveOption)};
        }
    }
    return words;
}

// "«word» in: text" for each refused word a text holds.
QStringList offences(const QStringList &texts)
{
    // Static, so that the calls of this function share one reading of the document and one set of
    // patterns.
    static const QList<Refused> refused = refused_words();
    QStringList found;
    for (const QString &text : texts)
        for (const Refused &r : refused)
            if (r.found.match(text).hasMatch())
                found << QStringLiteral("«%1» in: %2").arg(r.word, text);
    return found;
}

// What the progress bar says of a session's operations: "{title}: {step}".
void record_progress(PortSession *session, QStringList &texts)
{
    // The list is captured by reference and must outlive the session's signals; the session is
    // also the connection's context, so the connection ends with it.
    QObject::connect(session, &PortSession::progress, session,
                     [&texts](const QString &title, int, int, const QString &step) {
                         texts << (step.isEmpty() ? title : title + QStringLiteral(": ") + step);
                     });
}

// «Подключить» on a port: one meter, or the whole loop.
QStringList connecting(bool whole_loop)
{
    QStringList texts;
    ConnectionLog log;
    // Two simulated meters at addresses 0 and 2, so a search of the whole loop has more than one
    // to find. The opener returns a link to this loop whatever the port's name.
    const auto loop = loop_of({"electromag@0", "vortex@2"});
    const LinkOpener open = [loop](const QString &) { return std::make_shared<sim::SimLink>(loop); };
    bool ended = false;
    open_and_detect(
        QStringLiteral("COM4"), open, log, [&texts](PortSession *session) { record_progress(session, texts); },
        LoopSearch{whole_loop, 3}, nullptr, [&ended](std::optional<FoundInstruments> found) {
            ended = true;
            if (!found)
                qWarning("nothing found on the loop");
        });
    // The result comes through the callback, so the event loop has to run until it sets ended. A
    // timeout warns, and the texts gathered so far are still returned for checking.
    if (!QTest::qWaitFor([&ended] { return ended; }, 30000))
        qWarning("the search has not ended");
    return texts;
}

// The window's configuration save, comparison and restore on one meter at the
// service level: their progress, and the operations and labels the journal
// records for the restore.
struct ConfigurationRun {
    QStringList progress;
    QStringList journal;
};

// Saves the configuration, changes the meter behind the program's back, then compares and restores
// it, so that the restore has writes to put into the journal.
ConfigurationRun configuration_operations(sim::DeviceKind kind)
{
    ConfigurationRun run;
    WindowFixture f;
    const auto meter = f.plug(QStringLiteral("COM1"), kind);
    f.open_screen(QStringLiteral("COM1"), true);
    // Connected before the first click, as progress told earlier would be missing from the list.
    record_progress(f.window->devices.at(0).session.get(), run.progress);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    ConfigActions *actions = f.window->config_actions;
    // Saving and opening give the same path, so the comparison and the restore work on the file
    // the first click wrote; with these ready answers no dialog waits for a user.
    actions->ask_save_path = [path](const QString &) { return std::optional<QString>(path); };
    actions->ask_open_path = [path] { return std::optional<QString>(path); };
    actions->confirm_restore = [](const ConfigComparison &, const RestorePlan &) { return true; };
    actions->wait_after_unit_change = [](HartLink &) {};
    // Waits up to ten seconds for the button, since the operation before may still hold it; a
    // button that stays disabled is not clicked.
    const auto click = [](QPushButton *button) {
        if (QTest::qWaitFor([button] { return button->isEnabled(); }, 10000))
            QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };
    click(actions->save_btn);
    // Without these changes the saved file would match the meter and the restore would have
    // nothing to write.
    meter->state().tag = QStringLiteral("XX-1");
    meter->state().message = QStringLiteral("CHANGED");
    meter->state().upper_range = meter->state().upper_range / 2;
    click(actions->compare_btn);
    click(actions->restore_btn);
    // A restore that did not end leaves its records out: the caller's checks say so.
    static_cast<void>(QTest::qWaitFor([actions] { return actions->save_btn->isEnabled(); }, 10000));
    JournalReader(f.journal->path()).read([&run](const JournalRecord &record) {
        // Three texts go in for a record, so that each is searched by itself.
        run.journal << record.intent.operation << record.intent.label << outcome_text(record);
        return true;
    });
    return run;
}

QStringList configuration_labels(DriverClass family)
{
    QStringList labels;
    const ConfigFamily &config = config_families().at(family);
    for (const ConfigSetting &setting : config.settings)
        labels << setting.label;
    for (const ConfigWrite &write : config.writes)
        labels << write.label << write.refused_after_previous;
    return labels;
}

QStringList journal_labels()
{
    QStringList labels;
    for (const JournalLabel label : every_journal_label())
        labels << journal_label(label);
    // The mode -1 stands for no mode and becomes nullopt, so four values with nine modes each give
    // 36 captions.
    for (const VortexMediumValue value : {VortexMediumValue::LiquidDensity, VortexMediumValue::GasDensity,
                                          VortexMediumValue::Pressure, VortexMediumValue::Temperature})
        for (int mode = -1; mode < 8; ++mode)
            labels << vortex_medium_caption(value, mode < 0 ? std::nullopt : std::optional<int>(mode));
    return labels;
}

QStringList command_line_help()
{
    // Split into lines so that an offence quotes the line that holds it and not the whole help.
    QStringList texts = help_text().split('\n');
    for (const HeadlessCommand &command : headless_commands())
        texts << help_text(&command).split('\n');
    return texts;
}

// The program's own lines on both its outputs, the frames left out.
QStringList said(const Run &run)
{
    static const QRegularExpression frame(QStringLiteral("^(📤|📥)"));
    QStringList lines = run.out + run.err;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) { return frame.match(line).hasMatch(); }),
                lines.end());
    return lines;
}

// The command line refused, and every command for a meter run on the simulator.
QStringList command_line_messages()
{
    QStringList texts;
    for (const QStringList &arguments :
         QList<QStringList>{{"--status"},
                            {"--port", "", "--status"},
                            {"--port", "COM9", "--address", "-1", "--status"},
                            {"--scan", "--port", "COM9", "--address", "1"},
                            {"--port", "COM9", "--restore-config", "/nonexistent/config.json"},
                            {"--port", "/dev/tarvolen-no-such-port", "--status"},
                            {"--journal", "--device-id", "XYZ"},
                            {"--no-such-option"}})
        texts << said(run_program(arguments));
    sim::SimulatorProcess simulator({"--device", "vortex"});
    if (!simulator.wait_for_link())
        return texts;
    const QString port = simulator.link_path();
    const ProgramSettings settings;   // the service password 2468
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.json"));
    // The order counts: --save-config writes the file that the comparison and the restore then
    // read. All these runs get the password on standard input, and the last one asks for it by
    // --password-stdin.
    for (const QStringList &arguments : QList<QStringList>{{"--port", port, "--status"},
                                                           {"--port", port, "--scan"},
                                                           {"--port", port, "--save-config", file},
                                                           {"--port", port, "--compare-config", file},
                                                           {"--port", port, "--restore-config", file},
                                                           {"--port", port, "--loop-test", "4,20", "--hold", "1",
                                                            "--password-stdin"}})
        texts << said(run_program(arguments, "2468\n", settings.path()));
    return texts;
}

// Maps a row's name to the function that gathers its texts. The functions run when called, so
// listing the names for the test table starts no simulator, and a slow source runs within its own
// row.
const std::map<QString, std::function<QStringList()>> &sources()
{
    static const std::map<QString, std::function<QStringList()>> table{
        {"progress of connecting to one meter", [] { return connecting(false); }},
        {"progress of searching a loop", [] { return connecting(true); }},
        {"progress of the electromagnetic configuration",
         [] { return configuration_operations(sim::DeviceKind::Electromag).progress; }},
        {"progress of the vortex configuration",
         [] { return configuration_operations(sim::DeviceKind::Vortex).progress; }},
        {"electromagnetic configuration labels", [] { return configuration_labels(DriverClass::Electromag); }},
        {"vortex configuration labels", [] { return configuration_labels(DriverClass::Vortex); }},
        {"journal labels", journal_labels},
        {"journal of an electromagnetic restore",
         [] { return configuration_operations(sim::DeviceKind::Electromag).journal; }},
        {"journal of a vortex restore", [] { return configuration_operations(sim::DeviceKind::Vortex).journal; }},
        {"command-line help", command_line_help},
        {"command-line messages", command_line_messages},
    };
    return table;
}

} // namespace

class TestGlossary : public QObject {
    Q_OBJECT
private slots:
    void the_glossary_is_read();
    void texts_use_the_glossary_data();
    void texts_use_the_glossary();
};

// The table is found: words of its first, its middle and its last row.
void TestGlossary::the_glossary_is_read()
{
    QStringList words;
    for (const Refused &r : refused_words())
        words << r.word;
    for (const char *word : {"тэг", "длинный тег", "Long Tag", "Имя прибора", "Cmd"})
        QVERIFY2(words.contains(QString::fromUtf8(word)), qPrintable(words.join(", ")));
    // Texts are taken in their order and the words within a text in the glossary's, so moving rows
    // in the document can change this list. "Long Tag" offends twice, as «Tag» also starts after
    // the space, and "ТЭГ" is found though written in capitals.
    QCOMPARE(offences({"Сохранение конфигурации: Имя прибора (Long Tag)", "прочитан ТЭГ", "ответ на Cmd15"}),
             (QStringList{"«Tag» in: Сохранение конфигурации: Имя прибора (Long Tag)",
                          "«Имя прибора» in: Сохранение конфигурации: Имя прибора (Long Tag)",
                          "«Long Tag» in: Сохранение конфигурации: Имя прибора (Long Tag)",
                          "«тэг» in: прочитан ТЭГ", "«Cmd» in: ответ на Cmd15"}));
    // A key of a file, a word that only holds one: not the refused word.
    QCOMPARE(offences({"identity.long_tag", "--date-format", "SetTag"}), QStringList());
}

void TestGlossary::texts_use_the_glossary_data()
{
    QTest::addColumn<QString>("source");
    for (const auto &[name, collect] : sources())
        QTest::newRow(qPrintable(name)) << name;
}

void TestGlossary::texts_use_the_glossary()
{
    QFETCH(QString, source);
    const QStringList texts = sources().at(source)();
    // A source that gave no texts would otherwise pass without anything having been checked.
    QVERIFY(!texts.isEmpty());
    const QStringList found = offences(texts);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

QTEST_MAIN(TestGlossary)
#include "test_glossary.moc"
