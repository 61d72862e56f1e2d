// The configuration commands of the program itself through a real serial
// link (a pseudo-terminal) against tarvolen-sim: save, a file changed in two
// values, compare, the plan without --yes, restore, compare again; the
// simulator's record proves what was written.
#include "headless/service_password.h"
#include "journal/journal_reader.h"
#include "program_run.h"
#include "request_record.h"
#include "sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList lines_without_frames(const QStringList &out)
{
    QStringList lines;
    for (const QString &line : out)
        if (!line.startsWith(QStringLiteral("📤")) && !line.startsWith(QStringLiteral("📥")))
            lines << line;
    return lines;
}

const QByteArray PASSWORD("2468\n");

QJsonObject read_json(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool write_json(const QString &path, const QJsonObject &root)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(root).toJson()) > 0;
}

// The saved file with the tag changed, as an engineer might edit it.
QJsonObject with_tag(QJsonObject root, const QString &tag)
{
    QJsonObject identity = root["identity"].toObject();
    identity["tag"] = tag;
    root["identity"] = identity;
    return root;
}

// The file with the upper range set to `upper`.
QJsonObject with_upper_range(QJsonObject root, double upper)
{
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject range = configuration["range_upper"].toObject();
    range["value"] = upper;
    configuration["range_upper"] = range;
    root["configuration"] = configuration;
    return root;
}

// The lines that end each meter's part of a restore to several: they name it.
QStringList meter_outcome_lines(const QStringList &out)
{
    QStringList lines;
    for (const QString &line : out)
        if (line.contains(" · ID ") && !line.startsWith("ℹ️"))
            lines << line;
    return lines;
}

// Each meter's tag, by polling address, as a scan of the loop reads it.
QStringList tags_on_loop(const QString &port)
{
    QStringList tags;
    for (const QString &line : run_program({"--port", port, "--scan", "--json"}).out) {
        const QJsonObject meter = QJsonDocument::fromJson(line.toUtf8()).object();
        tags << QStringLiteral("%1: %2").arg(meter["address"].toInt()).arg(meter["tag"].toString());
    }
    return tags;
}

// A simulated loop of meters, a folder for their files and the program's
// settings with the service password.
struct Loop {
    explicit Loop(const QStringList &devices) : simulator(devices) {}
    sim::SimulatorProcess simulator;
    QTemporaryDir dir;
    const ProgramSettings settings;
};

// The configuration of the meter at `address` saved to `path`.
bool saved_from(const QString &port, const QString &address, const QString &path)
{
    return run_program({"--port", port, "--address", address, "--save-config", path}).exit_code == 0;
}

// `file` restored with --yes to the meters at `addresses`, the service
// password given on standard input.
Run restored(const QString &port, const QString &file, const QString &addresses, const ProgramSettings &settings,
             const QStringList &more = {})
{
    return run_program(QStringList{"--port", port, "--restore-config", file, "--address", addresses, "--yes",
                                   "--password-stdin"}
                           + more,
                       PASSWORD, settings.path());
}

const QByteArray FIRST_ID = QByteArray::fromHex("01E241");
const QByteArray SECOND_ID = QByteArray::fromHex("01E242");

} // namespace

class TestHeadlessConfig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void save_compare_restore_through_the_port();
    void unusable_files_refused_before_the_port();
    void restore_refused_without_the_service_password_data();
    void restore_refused_without_the_service_password();
    void failures_give_their_reason_on_stderr();
    void two_files_compared_data();
    void two_files_compared();
    void wrong_command_lines_data();
    void wrong_command_lines();
    void one_file_restored_to_each_meter_of_a_loop_data();
    void one_file_restored_to_each_meter_of_a_loop();
    void a_meter_that_cannot_take_the_file_does_not_stop_the_others();

private:
    QTemporaryDir data_home;
    // The files two_files_compared compares: meter.json, saved from an
    // electromagnetic meter, and each one it is compared with.
    QTemporaryDir compared_files;
};

void TestHeadlessConfig::initTestCase()
{
    // The journal of changes of the program's runs goes here.
    qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
    sim::SimulatorProcess electromag({"--device", "electromag"});
    sim::SimulatorProcess vortex({"--device", "vortex"});
    QVERIFY(electromag.wait_for_link() && vortex.wait_for_link());
    const QString meter = compared_files.filePath("meter.json");
    QCOMPARE(run_program({"--port", electromag.link_path(), "--save-config", meter}).exit_code, 0);
    const QString vortex_file = compared_files.filePath("vortex.json");
    QCOMPARE(run_program({"--port", vortex.link_path(), "--save-config", vortex_file}).exit_code, 0);
    const QJsonObject root = read_json(meter);
    QVERIFY(write_json(compared_files.filePath("copy.json"), root));
    QVERIFY(write_json(compared_files.filePath("edited.json"), with_upper_range(with_tag(root, "FT-202"), 150)));
    QJsonObject configuration = root["configuration"].toObject();
    QVERIFY(configuration.contains("damping"));
    configuration.remove("damping");
    QJsonObject without_damping = root;
    without_damping["configuration"] = configuration;
    QVERIFY(write_json(compared_files.filePath("no-damping.json"), without_damping));
    QFile newer(compared_files.filePath("newer.json"));
    QVERIFY(newer.open(QIODevice::WriteOnly) && newer.write(R"({"format": "tarvolen-config", "version": 9})") > 0);
    newer.close();
}

void TestHeadlessConfig::save_compare_restore_through_the_port()
{
    sim::SimulatorProcess simulator({"--device", "electromag"});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir dir;
    const QString port = simulator.link_path();
    const QString saved = dir.filePath("meter.json");
    const ProgramSettings settings;

    Run run = run_program({"--port", port, "--save-config", saved});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(lines_without_frames(run.out), QStringList{"✅ Конфигурация сохранена в " + saved});

    // The file as an engineer might edit it: two values changed.
    QJsonObject root = with_tag(read_json(saved), "FT-202");
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject upper = configuration["range_upper"].toObject();
    upper["value"] = 150;
    configuration["range_upper"] = upper;
    root["configuration"] = configuration;
    const QString edited = dir.filePath("edited.json");
    QVERIFY(write_json(edited, root));

    const QStringList differences{"⚠️ Отличий от файла: 2", "   • Тег: в файле «FT-202», в приборе «FT-101»",
                                  "   • Верхняя граница диапазона: в файле 150 м³/ч, в приборе 100 м³/ч"};
    run = run_program({"--port", port, "--compare-config", edited});
    QCOMPARE(run.exit_code, 4);
    QCOMPARE(lines_without_frames(run.out), differences);

    qsizetype before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited, "--password-stdin"}, PASSWORD, settings.path());
    QCOMPARE(run.exit_code, 4);
    QCOMPARE(run.err, QStringList());
    QVERIFY(lines_without_frames(run.out).contains("ℹ️ Восстановление отменено: ничего не записано"));
    for (int command : request_commands(requests_in_record(simulator.record().mid(before))))
        QVERIFY2(QList<int>({0, 3, 12, 13, 15, 20, 128, 132}).contains(command), qPrintable(QString::number(command)));

    before = simulator.record().size();
    run = run_program({"--port", port, "--restore-config", edited, "--yes", "--password-stdin"}, PASSWORD,
                      settings.path());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, QStringList());
    const QStringList lines = lines_without_frames(run.out);
    QVERIFY(lines.contains("✅ Записано значений: 2"));
    QCOMPARE(lines.last(), QString("✅ Конфигурация совпадает с файлом"));
    QList<int> writes;
    for (int command : request_commands(requests_in_record(simulator.record().mid(before))))
        if (QList<int>({18, 44, 35}).contains(command))
            writes << command;
    QCOMPARE(writes, (QList<int>{18, 44, 35}));
    // Each write is on the journal of changes, in the words of the plan.
    QStringList journaled;
    JournalReader(data_home.filePath("Tarvolen/tarvolen/journal.jsonl")).read([&journaled](const JournalRecord &r) {
        journaled << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                         .arg(r.intent.level, r.intent.port, r.intent.operation, r.intent.label, old_value_text(r),
                              r.intent.new_value, QString::number(r.intent.command), outcome_text(r));
        return true;
    });
    const QString prefix = "без окна | " + port + " | Восстановление из файла | ";
    QCOMPARE(journaled, (QStringList{prefix + "Тег, дескриптор и дата | «FT-101» | «FT-202» | 18 | выполнено",
                                     prefix + "Диапазон | 100 м³/ч | 150 м³/ч | 44 | выполнено",
                                     prefix + "Диапазон | 100 м³/ч | 150 м³/ч | 35 | выполнено"}));

    run = run_program({"--port", port, "--compare-config", edited});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(lines_without_frames(run.out), QStringList{"✅ Конфигурация совпадает с файлом"});
}

void TestHeadlessConfig::unusable_files_refused_before_the_port()
{
    QTemporaryDir dir;
    const QString port = dir.filePath("no-such-port");
    const QString newer = dir.filePath("newer.json");
    QFile file(newer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "tarvolen-config", "version": 9})");
    file.close();

    Run run = run_program({"--port", port, "--compare-config", newer});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, QStringList{"tarvolen: файл конфигурации не принят: файл формата 9 записан более новой "
                                  "программой; эта читает формат 1"});
    run = run_program({"--port", port, "--save-config", dir.filePath("no-folder/meter.json")});
    QCOMPARE(run.exit_code, 2);
    QVERIFY(run.err.value(0).startsWith("tarvolen: --save-config: "));
    run = run_program({"--port", port, "--compare-config", newer, "--yes"});
    QCOMPARE(run.exit_code, 2);
}

void TestHeadlessConfig::restore_refused_without_the_service_password_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("from_stdin");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("none set") << "" << true << PASSWORD << 2
                              << "tarvolen: сервисный уровень недоступен: сервисный пароль не задан (задайте его: "
                                 "tarvolen --set-service-password)";
    QTest::newRow("wrong") << "2468" << true << QByteArray("1357\n") << 1 << "tarvolen: неверный сервисный пароль";
    QTest::newRow("with a space") << "2468" << true << QByteArray("2468 \n") << 1
                                  << "tarvolen: неверный сервисный пароль";
    QTest::newRow("input ended") << "2468" << true << QByteArray() << 2
                                 << "tarvolen: сервисный пароль не введён: стандартный ввод закончился";
    QTest::newRow("piped without --password-stdin")
        << "2468" << false << PASSWORD << 2
        << "tarvolen: сервисный пароль не введён: стандартный ввод — не терминал (в сценарии передайте пароль со "
           "стандартного ввода с --password-stdin)";
}

// A restore is of the service level: without the right password it is refused
// before the port is opened, and the meter receives nothing.
void TestHeadlessConfig::restore_refused_without_the_service_password()
{
    QFETCH(QString, stored);
    QFETCH(bool, from_stdin);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, reason);
    sim::SimulatorProcess simulator({"--device", "electromag"});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir dir;
    const ProgramSettings settings(stored);
    const QString file = dir.filePath("meter.json");
    QCOMPARE(run_program({"--port", simulator.link_path(), "--save-config", file}).exit_code, 0);
    const qsizetype before = simulator.record().size();

    QStringList arguments{"--port", simulator.link_path(), "--restore-config", file, "--yes"};
    if (from_stdin)
        arguments << "--password-stdin";
    const Run run = run_program(arguments, input, settings.path());
    QCOMPARE(run.exit_code, status);
    QCOMPARE(run.err, QStringList{reason});
    QCOMPARE(run.out, QStringList());
    QCOMPARE(request_commands(requests_in_record(simulator.record().mid(before))), QList<int>());
}

// Whatever goes to standard output, a failure ends with its reason as one line
// of its own on standard error.
void TestHeadlessConfig::failures_give_their_reason_on_stderr()
{
    QTemporaryDir dir;
    const ProgramSettings settings;
    sim::SimulatorProcess vortex({"--device", "vortex"});
    QVERIFY(vortex.wait_for_link());
    const QString vortex_file = dir.filePath("vortex.json");
    QCOMPARE(run_program({"--port", vortex.link_path(), "--save-config", vortex_file}).exit_code, 0);

    // The tag's write refused by the meter: the restore is made in part.
    sim::SimulatorProcess simulator({"--device", "electromag", "--response-code", "18=7"});
    QVERIFY(simulator.wait_for_link());
    const QString port = simulator.link_path();
    Run run = run_program({"--port", port, "--compare-config", vortex_file});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.size() == 1
                 && run.err[0].startsWith("tarvolen: сравнение невозможно: файл снят с прибора «")
                 && run.err[0].endsWith("(вихревой расходомер), а подключён электромагнитный расходомер"),
             qPrintable(run.err.join('\n')));

    const QString saved = dir.filePath("meter.json");
    QCOMPARE(run_program({"--port", port, "--save-config", saved}).exit_code, 0);
    QVERIFY(write_json(saved, with_tag(read_json(saved), "FT-202")));
    run = run_program({"--port", port, "--restore-config", saved, "--yes", "--password-stdin"}, PASSWORD,
                      settings.path());
    QCOMPARE(run.exit_code, 3);
    QCOMPARE(run.err, QStringList{"tarvolen: записано значений: 0 из 1"});
}

void TestHeadlessConfig::two_files_compared_data()
{
    QTest::addColumn<QString>("second");   // the file compared with meter.json
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("equal") << "copy.json" << 0 << QStringList{"✅ Файлы {dir}/meter.json и {dir}/copy.json совпадают"}
                           << "";
    QTest::newRow("differing")
        << "edited.json" << 4
        << QStringList{"⚠️ Отличий между файлами: 2",
                       "   • Тег: в файле {dir}/meter.json «FT-101», в файле {dir}/edited.json «FT-202»",
                       "   • Верхняя граница диапазона: в файле {dir}/meter.json 100 м³/ч, в файле "
                       "{dir}/edited.json 150 м³/ч"}
        << "";
    QTest::newRow("a value in one file only")
        << "no-damping.json" << 4
        << QStringList{"⚠️ В файле {dir}/no-damping.json нет значений, сравнить не с чем: Демпфирование",
                       "ℹ️ Остальные значения файлов совпадают"}
        << "";
    QTest::newRow("two families")
        << "vortex.json" << 1
        << QStringList{"❌ Сравнение невозможно: файл {dir}/meter.json снят с прибора «Сорвел-А» (электромагнитный "
                       "расходомер), а файл {dir}/vortex.json — с «Кредан-А» (вихревой расходомер)"}
        << "tarvolen: сравнение невозможно: файл {dir}/meter.json снят с прибора «Сорвел-А» (электромагнитный "
           "расходомер), а файл {dir}/vortex.json — с «Кредан-А» (вихревой расходомер)";
    QTest::newRow("a file refused")
        << "newer.json" << 1 << QStringList()
        << "tarvolen: файл конфигурации {dir}/newer.json не принят: файл формата 9 записан более новой программой; "
           "эта читает формат 1";
}

// Two files compared without a meter: no port is given, the lines name the
// files, the status is that of a comparison with a meter.
void TestHeadlessConfig::two_files_compared()
{
    QFETCH(QString, second);
    QFETCH(int, exit_code);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    const QTemporaryDir &dir = compared_files;
    const QString meter = dir.filePath("meter.json");
    const Run run = run_program({"--compare-config", meter, "--with", dir.filePath(second)});
    QCOMPARE(run.exit_code, exit_code);
    for (QString &line : out)
        line.replace("{dir}", dir.path());
    QCOMPARE(run.out, out);
    err.replace("{dir}", dir.path());
    QCOMPARE(run.err, err.isEmpty() ? QStringList() : QStringList{err});
}

void TestHeadlessConfig::wrong_command_lines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err");   // the first line on standard error
    const QString port = "--port=/dev/null";
    QTest::newRow("--with alone") << QStringList{"--with", "b.json"}
                                  << "--with действует только вместе с --compare-config";
    QTest::newRow("--with with a save") << QStringList{port, "--save-config", "a.json", "--with", "b.json"}
                                        << "--with действует только вместе с --compare-config";
    QTest::newRow("--with with a restore") << QStringList{port, "--restore-config", "a.json", "--with", "b.json"}
                                           << "--with действует только вместе с --compare-config";
    QTest::newRow("--with and --port") << QStringList{port, "--compare-config", "a.json", "--with", "b.json"}
                                       << "--compare-config с --with сравнивает два файла без прибора: --port и "
                                          "--address с ним не указываются";
    QTest::newRow("--with and --address") << QStringList{"--compare-config", "a.json", "--with", "b.json",
                                                         "--address", "1"}
                                          << "--compare-config с --with сравнивает два файла без прибора: --port и "
                                             "--address с ним не указываются";
    QTest::newRow("--with without its file") << QStringList{"--compare-config", "a.json", "--with", ""}
                                             << "нужны имена обоих файлов конфигурации (см. --help)";
    QTest::newRow("--with-identity with a comparison")
        << QStringList{port, "--compare-config", "a.json", "--with-identity"}
        << "--with-identity действует только вместе с --restore-config";
    QTest::newRow("--with-identity alone") << QStringList{port, "--with-identity"}
                                           << "--with-identity действует только вместе с --restore-config";
    QTest::newRow("an address twice") << QStringList{port, "--restore-config", "a.json", "--address", "1,2,1"}
                                      << "--address: адрес опроса 1 указан дважды";
    QTest::newRow("an address out of range")
        << QStringList{port, "--restore-config", "a.json", "--address", "1,64"}
        << "--address: адрес опроса должен быть целым числом от 0 до 63, а не «64»";
    QTest::newRow("an empty place in the list")
        << QStringList{port, "--restore-config", "a.json", "--address", "1,,2"}
        << "--address: адрес опроса должен быть целым числом от 0 до 63, а не «»";
    QTest::newRow("a list for a comparison") << QStringList{port, "--compare-config", "a.json", "--address", "1,2"}
                                             << "--address: несколько адресов опроса — только для --restore-config";
    QTest::newRow("a list for another command") << QStringList{port, "--status", "--address", "1,2"}
                                                << "--address: адрес опроса должен быть целым числом от 0 до 63, а "
                                                   "не «1,2»";
}

// A wrong command line is refused with its line, before any file or port is opened.
void TestHeadlessConfig::wrong_command_lines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out, QStringList());
    QCOMPARE(run.err.value(0), "tarvolen: " + err);
}

void TestHeadlessConfig::one_file_restored_to_each_meter_of_a_loop_data()
{
    QTest::addColumn<bool>("with_identity");
    QTest::addColumn<QStringList>("tags");   // each meter's, after the restore
    QTest::newRow("each keeps its identity") << false << QStringList{"1: FT-101", "2: FT-202"};
    QTest::newRow("--with-identity") << true << QStringList{"1: FT-300", "2: FT-300"};
}

// One file saved from the first meter of a loop, its range and tag edited,
// restored to both: the range goes to each, the tag only when asked, and
// each meter's part ends with a line naming it.
void TestHeadlessConfig::one_file_restored_to_each_meter_of_a_loop()
{
    QFETCH(bool, with_identity);
    QFETCH(QStringList, tags);
    Loop loop({"--device", "electromag@1", "--device", "electromag@2"});
    QVERIFY(loop.simulator.wait_for_link());
    const QString port = loop.simulator.link_path();
    // The second meter is given a tag of its own, through its own file.
    const QString second = loop.dir.filePath("second.json");
    QVERIFY(saved_from(port, "2", second));
    QVERIFY(write_json(second, with_tag(read_json(second), "FT-202")));
    QCOMPARE(restored(port, second, "2", loop.settings).exit_code, 0);

    const QString file = loop.dir.filePath("first.json");
    QVERIFY(saved_from(port, "1", file));
    QVERIFY(write_json(file, with_upper_range(with_tag(read_json(file), "FT-300"), 150)));

    const qsizetype before = loop.simulator.record().size();
    const Run run =
        restored(port, file, "1,2", loop.settings, with_identity ? QStringList{"--with-identity"} : QStringList());
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, QStringList());
    const QString title = "Сорвел-А %1 · ID %2 · адрес %3 · " + port + ": восстановлено";
    QCOMPARE(meter_outcome_lines(run.out),
             (QStringList{"✅ " + title.arg(tags[0].mid(3), "01E241", "1"),
                          "✅ " + title.arg(tags[1].mid(3), "01E242", "2")}));

    const QList<QByteArray> requests = requests_in_record(loop.simulator.record().mid(before));
    for (const QByteArray &id : {FIRST_ID, SECOND_ID}) {
        const QList<int> commands = long_request_commands_to(requests, id);
        QVERIFY2(commands.contains(35), qPrintable(id.toHex()));
        QCOMPARE(commands.contains(18), with_identity);
    }
    QCOMPARE(tags_on_loop(port), tags);
}

// A meter that does not answer and one of another family each end in a line
// of their own; the meter after them is restored, the status is the worst.
void TestHeadlessConfig::a_meter_that_cannot_take_the_file_does_not_stop_the_others()
{
    Loop loop({"--device", "electromag@1", "--device", "vortex@4"});
    QVERIFY(loop.simulator.wait_for_link());
    const QString port = loop.simulator.link_path();
    const QString file = loop.dir.filePath("meter.json");
    QVERIFY(saved_from(port, "1", file));
    QVERIFY(write_json(file, with_upper_range(read_json(file), 150)));

    const qsizetype before = loop.simulator.record().size();
    const Run run = restored(port, file, "5,4,1", loop.settings);
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, QStringList{"tarvolen: восстановление удалось не на всех приборах (адреса опроса: 5, 4)"});
    QVERIFY2(run.out.contains("❌ Прибор не отвечает на порту " + port + " (адрес опроса 5)"),
             qPrintable(run.out.join('\n')));
    QCOMPARE(meter_outcome_lines(run.out),
             (QStringList{"❌ Кредан-А · ID 02A360 · адрес 4 · " + port
                              + ": восстановление невозможно: файл снят с прибора «Сорвел-А» (электромагнитный "
                                "расходомер), а подключён вихревой расходомер",
                          "✅ Сорвел-А FT-101 · ID 01E241 · адрес 1 · " + port + ": восстановлено"}));
    const QList<QByteArray> requests = requests_in_record(loop.simulator.record().mid(before));
    QVERIFY(long_request_commands_to(requests, FIRST_ID).contains(35));
    for (const int command : long_request_commands_to(requests, QByteArray::fromHex("02A360")))
        QVERIFY2(command == 0, qPrintable(QString::number(command)));
}

QTEST_MAIN(TestHeadlessConfig)
#include "test_headless_config.moc"
