// The program's start: what the command line asks for, the exit statuses a
// script reads, Qt's own texts in Russian, the service password typed twice,
// and a start without a display.
#include "app/qt_translations.h"
#include "hart/qserialport_link.h"
#include "headless/command_line.h"
#include "headless/service_password.h"
#include "pty_pair.h"
#include "request_record.h"
#include "sim_process.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What the start-up asks for, in a word: the window, the program's help, a
// refusal, or the name of the command chosen.
QString chosen(const StartUp &s)
{
    if (!s.error.isEmpty())
        return QStringLiteral("error");
    if (s.command)
        return s.command->name();
    if (s.version)
        return QStringLiteral("version");
    return s.help ? QStringLiteral("help") : QStringLiteral("window");
}

struct Run {
    int exit_code = -1;
    QString out;
    QStringList err;
};

// The program with its settings in `config_home`, standard input from `input`.
Run run_program(const QStringList &arguments, const QByteArray &input = {}, const QString &config_home = {},
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess program;
    QProcessEnvironment env = environment;
    if (!config_home.isEmpty())
        env.insert("XDG_CONFIG_HOME", config_home);
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen", arguments);
    program.write(input);
    program.closeWriteChannel();
    Run run;
    if (!program.waitForFinished(30000))
        return run;
    run.exit_code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// The settings the program keeps under `config_home` on Linux.
std::unique_ptr<QSettings> program_settings(const QString &config_home)
{
    return std::make_unique<QSettings>(config_home + "/Tarvolen/tarvolen.conf", QSettings::IniFormat);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void exit_statuses_data();
    void exit_statuses();
    void key_file_refused_data();
    void key_file_refused();
    void port_in_use_said_as_such_data();
    void port_in_use_said_as_such();
    void help_lists_no_qt_options_data();
    void help_lists_no_qt_options();
    void help_lists_exit_statuses_in_russian_data();
    void help_lists_exit_statuses_in_russian();
    void qt_texts_in_russian();
    void password_asked_twice_data();
    void password_asked_twice();
    void password_not_echoed_on_a_terminal();
    void restore_asks_for_the_password_on_a_terminal_data();
    void restore_asks_for_the_password_on_a_terminal();
    void service_commands_ask_for_the_password_data();
    void service_commands_ask_for_the_password();
    void restore_plan_asks_the_terminal_for_nothing();
    void password_change_asks_for_the_current_data();
    void password_change_asks_for_the_current();
    void password_change_asks_the_terminal_for_the_current();
    void wrong_passwords_make_the_next_run_wait_data();
    void wrong_passwords_make_the_next_run_wait();
    void window_that_cannot_open_says_why_data();
    void window_that_cannot_open_says_why();
    void results_alone_on_standard_output_data();
    void results_alone_on_standard_output();
    void version_names_the_program_and_qt();

private:
    QStringList installed_catalogs_;
};

void TestCommandLine::initTestCase()
{
    installed_catalogs_ = install_qt_translations(*QCoreApplication::instance());
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("port");

    QTest::newRow("window") << QStringList{} << "window" << "";
    QTest::newRow("window on a port") << QStringList{"--port", "/dev/pts/4"} << "window" << "/dev/pts/4";
    QTest::newRow("full read") << QStringList{"--port", "COM3", "--full-read", "--output", "r.txt"} << "full-read"
                               << "COM3";
    QTest::newRow("full read's own help") << QStringList{"--full-read", "--help"} << "full-read" << "";
    QTest::newRow("monitor") << QStringList{"--port", "COM3", "--monitor", "--interval", "2", "--count", "5", "--csv",
                                            "m.csv"}
                             << "monitor" << "COM3";
    QTest::newRow("monitor's own help") << QStringList{"--monitor", "--help"} << "monitor" << "";
    QTest::newRow("monitor with the full read") << QStringList{"--port", "COM3", "--monitor", "--full-read"}
                                                << "error" << "";
    QTest::newRow("count without monitor") << QStringList{"--port", "COM3", "--count", "5"} << "error" << "";
    QTest::newRow("set password") << QStringList{"--set-service-password"} << "set-service-password" << "";
    QTest::newRow("set password's own help") << QStringList{"--set-service-password", "--help"}
                                             << "set-service-password" << "";
    QTest::newRow("save's own help") << QStringList{"--save-config", "c.json", "-h"} << "save-config" << "";
    QTest::newRow("help") << QStringList{"--help"} << "help" << "";
    QTest::newRow("short help") << QStringList{"-h"} << "help" << "";
    QTest::newRow("no help for Qt's options") << QStringList{"--help-all"} << "error" << "";
    QTest::newRow("output without full read") << QStringList{"--port", "COM3", "--output", "r.txt"} << "error"
                                              << "";
    QTest::newRow("password with a port") << QStringList{"--set-service-password", "--port", "COM3"} << "error"
                                          << "";
    QTest::newRow("password with the full read") << QStringList{"--set-service-password", "--full-read"}
                                                 << "error" << "";
    QTest::newRow("password given on the command line") << QStringList{"--set-service-password", "1234"}
                                                        << "error" << "";
    QTest::newRow("unknown option") << QStringList{"--quiet"} << "error" << "";
    QTest::newRow("version") << QStringList{"--version"} << "version" << "";
    QTest::newRow("version with a command") << QStringList{"--version", "--port", "COM3", "--status"} << "error"
                                            << "";
    QTest::newRow("frames of a command") << QStringList{"--port", "COM3", "--status", "--verbose"} << "status"
                                         << "COM3";
    QTest::newRow("frames without a command") << QStringList{"--port", "COM3", "--verbose"} << "error" << "";
    QTest::newRow("frames of the journal") << QStringList{"--journal", "--verbose"} << "error" << "";
    QTest::newRow("port without a name") << QStringList{"--port"} << "error" << "";
    // --csv belongs to the monitor and to the journal: either takes it, neither takes the other's options.
    QTest::newRow("journal") << QStringList{"--journal"} << "journal" << "";
    QTest::newRow("journal with its options") << QStringList{"--journal", "--device-id", "0A12F3", "--since",
                                                             "2026-03-14", "--csv", "j.csv"}
                                              << "journal" << "";
    QTest::newRow("journal's own help") << QStringList{"--journal", "--help"} << "journal" << "";
    QTest::newRow("journal with the monitor's interval") << QStringList{"--journal", "--interval", "2"} << "error"
                                                         << "";
    QTest::newRow("monitor with the journal's date") << QStringList{"--port", "COM3", "--monitor", "--since",
                                                                    "2026-03-14"}
                                                     << "error" << "";
    QTest::newRow("journal with a port") << QStringList{"--journal", "--port", "COM3"} << "error" << "";
    QTest::newRow("journal with the monitor") << QStringList{"--journal", "--monitor", "--port", "COM3"} << "error"
                                              << "";
    QTest::newRow("CSV without a command") << QStringList{"--csv", "j.csv"} << "error" << "";
    // --address belongs to every command that works on one meter.
    QTest::newRow("scan") << QStringList{"--port", "COM3", "--scan", "--json"} << "scan" << "COM3";
    QTest::newRow("JSON without the scan") << QStringList{"--port", "COM3", "--status", "--json"} << "error" << "";
    QTest::newRow("scan with an address") << QStringList{"--port", "COM3", "--scan", "--address", "4"} << "error"
                                          << "";
    QTest::newRow("status at an address") << QStringList{"--port", "COM3", "--status", "--address", "4"}
                                          << "status" << "COM3";
    QTest::newRow("restore at an address") << QStringList{"--port", "COM3", "--restore-config", "c.json",
                                                          "--address", "4"}
                                           << "save-config" << "COM3";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QString, port);

    const StartUp s = parse_command_line(QStringList{"tarvolen"} + arguments);
    QCOMPARE(chosen(s), mode);
    QCOMPARE(s.help, arguments.contains("--help") || arguments.contains("-h"));
    QCOMPARE(s.opens_window(), mode == "window");
    if (mode != "error")
        QCOMPARE(s.port, port);
}

// A wrong command line is 2 and only 2, whichever part of the program reads
// it; a full read that could not start is 1. (3, a report with read errors,
// is in test_headless_full_read.)
void TestCommandLine::exit_statuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("first_error");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "";
    QTest::newRow("full read's help") << QStringList{"--full-read", "--help"} << 0 << "";
    QTest::newRow("unknown option") << QStringList{"--quiet"} << 2 << "tarvolen: Неизвестный параметр «quiet».";
    QTest::newRow("output without the full read") << QStringList{"--output", "r.txt"} << 2
                                                  << "tarvolen: --output действует только вместе с --full-read";
    // A command's option without its command is refused, asking for help or not.
    QTest::newRow("output without the full read, with help")
        << QStringList{"--output", "r.txt", "--help"} << 2 << "tarvolen: --output действует только вместе с --full-read";
    QTest::newRow("full read without a port") << QStringList{"--full-read"} << 2
                                              << "tarvolen: --full-read требует --port ПОРТ (см. --help)";
    QTest::newRow("report folder missing") << QStringList{"--full-read", "--port", "/dev/null-port", "--output",
                                                          "/nonexistent-folder/r.txt"}
                                           << 2 << "tarvolen: --output: папки для отчёта нет: /nonexistent-folder";
    QTest::newRow("port that does not open") << QStringList{"--full-read", "--port", "/nonexistent-port"} << 1
                                             << "tarvolen: не удалось открыть порт /nonexistent-port: ";
    // The port is named once, with the system's reason.
    QTest::newRow("port that does not open, continuous reading")
        << QStringList{"--monitor", "--port", "/nonexistent-port", "--count", "1"} << 1
        << "tarvolen: не удалось открыть порт /nonexistent-port: порт не найден";
    QTest::newRow("an option where a file should be")
        << QStringList{"--port", "/nonexistent-port", "--save-config", "--help"} << 2
        << "tarvolen: --save-config требует значение, а за ним стоит «--help»";
    QTest::newRow("port given twice") << QStringList{"--port", "/dev/a", "--monitor", "--port", "/dev/b"} << 2
                                      << "tarvolen: --port указан больше одного раза";
    QTest::newRow("password from stdin without a restore")
        << QStringList{"--port", "/nonexistent-port", "--compare-config", "c.json", "--password-stdin"} << 2
        << "tarvolen: --password-stdin действует только вместе с командой сервисного уровня: --restore-config "
           "или --loop-test";
    QTest::newRow("password from stdin without a command")
        << QStringList{"--password-stdin"} << 2
        << "tarvolen: --password-stdin действует только вместе с командой сервисного уровня: --restore-config "
           "или --loop-test";
    QTest::newRow("CSV without a command") << QStringList{"--csv", "j.csv"} << 2
                                           << "tarvolen: --csv действует только вместе с --monitor или --journal";
    QTest::newRow("journal's date without the journal") << QStringList{"--since", "2026-03-14"} << 2
                                                        << "tarvolen: --device-id и --since действуют только вместе с --journal";
    QTest::newRow("two commands, the full read first") << QStringList{"--port", "COM3", "--full-read", "--status"}
                                                       << 2 << "tarvolen: --full-read не сочетается с другими командами";
    QTest::newRow("address without a command")
        << QStringList{"--address", "4"} << 2
        << "tarvolen: --address действует только вместе с командой для одного прибора";
    QTest::newRow("address beyond 63") << QStringList{"--port", "/nonexistent-port", "--status", "--address", "64"}
                                       << 2 << "tarvolen: --address: адрес опроса должен быть целым числом от 0 до 63";
    QTest::newRow("address that is no number")
        << QStringList{"--port", "/nonexistent-port", "--full-read", "--address", "x1"} << 2
        << "tarvolen: --address: адрес опроса должен быть целым числом от 0 до 63";
    // A negative number is the option's value, refused for its range.
    QTest::newRow("address below 0") << QStringList{"--port", "/nonexistent-port", "--status", "--address", "-1"}
                                     << 2
                                     << "tarvolen: --address: адрес опроса должен быть целым числом от 0 до 63, а не «-1»";
    QTest::newRow("scan with an address") << QStringList{"--port", "/nonexistent-port", "--scan", "--address", "4"}
                                          << 2 << "tarvolen: --scan не сочетается с --address";
    QTest::newRow("empty port name") << QStringList{"--port", "", "--status"} << 2
                                     << "tarvolen: --port: не указан порт";
    QTest::newRow("blank port name in the window") << QStringList{"--port", " "} << 2
                                                   << "tarvolen: --port: не указан порт";
    // The device's path as given, not its last part.
    QTest::newRow("device path") << QStringList{"--port", "/dev/ttyUSB-none9", "--status"} << 1
                                 << "tarvolen: не удалось открыть порт /dev/ttyUSB-none9: ";
    QTest::newRow("malformed HART-IP address") << QStringList{"--port", "hartip://gw:0", "--full-read"} << 2
                                               << "tarvolen: Неверный адрес HART-IP «hartip://gw:0»: порт должен быть "
                                                  "числом от 1 до 65535";
    QTest::newRow("unknown network scheme") << QStringList{"--port", "hartip+tcp://gw", "--status"} << 2
                                            << "tarvolen: Неверный адрес HART-IP «hartip+tcp://gw»: неизвестная схема";
    QTest::newRow("malformed HART-IP address in the window") << QStringList{"--port", "hartip://[::1"} << 2
                                                             << "tarvolen: Неверный адрес HART-IP «hartip://[::1»";
    QTest::newRow("key for a gateway in the clear")
        << QStringList{"--port", "hartip://gw", "--status", "--psk-identity", "gw1", "--psk-file", "k.hex"} << 2
        << "tarvolen: --psk-identity и --psk-file действуют только вместе с --port hartips://УЗЕЛ[:ПОРТ] или "
           "hartips+udp://УЗЕЛ[:ПОРТ]";
    QTest::newRow("key for a serial port") << QStringList{"--port", "/dev/ttyUSB0", "--psk-file", "k.hex"} << 2
                                           << "tarvolen: --psk-identity и --psk-file действуют только вместе с";
    QTest::newRow("identity without a key file")
        << QStringList{"--port", "hartips://gw", "--status", "--psk-identity", "gw1"} << 2
        << "tarvolen: --psk-identity и --psk-file даются вместе";
    QTest::newRow("key file missing")
        << QStringList{"--port", "hartips+udp://gw", "--status", "--psk-identity", "gw1", "--psk-file",
                       "/nonexistent-folder/k.hex"}
        << 2 << "tarvolen: --psk-file: не удалось прочитать /nonexistent-folder/k.hex: ";
    QTest::newRow("frames without a command") << QStringList{"--verbose"} << 2
                                              << "tarvolen: --verbose действует только вместе с командой для "
                                                 "прибора на порту";
    QTest::newRow("version with a command") << QStringList{"--version", "--journal"} << 2
                                            << "tarvolen: --version не сочетается с другими параметрами";
}

void TestCommandLine::exit_statuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, first_error);
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, status);
    if (first_error.isEmpty())
        QCOMPARE(run.err, QStringList());
    else
        QVERIFY2(run.err.value(0).startsWith(first_error), qPrintable(run.err.join('\n')));
}

void TestCommandLine::key_file_refused_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("error");
    QTest::newRow("15 bytes") << QByteArray("00112233445566778899aabbccddee\n")
                              << "tarvolen: --psk-file: ключ должен быть от 16 до 64 байт, а в нём 15";
    QTest::newRow("65 bytes") << QByteArray(130, 'a')
                              << "tarvolen: --psk-file: ключ должен быть от 16 до 64 байт, а в нём 65";
    QTest::newRow("not hex") << QByteArray("00112233445566778899aabbccddeefg")
                             << "tarvolen: --psk-file: ключ должен быть записан шестнадцатеричными цифрами, по две "
                                "на байт";
    QTest::newRow("odd digits") << QByteArray("00112233445566778899aabbccddeeff0")
                                << "tarvolen: --psk-file: ключ должен быть записан шестнадцатеричными цифрами, по "
                                   "две на байт";
    QTest::newRow("empty") << QByteArray() << "tarvolen: --psk-file: ключ должен быть от 16 до 64 байт, а в нём 0";
}

// A key file that holds no key is a wrong command line; the key is not kept
// and its bytes are never said.
void TestCommandLine::key_file_refused()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QFile file(dir.filePath("gw.key"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    const Run run = run_program({"--port", "hartips://127.0.0.1:1", "--status", "--psk-identity", "gw1",
                                 "--psk-file", file.fileName()},
                                {}, dir.path());
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.err.value(0), error);
    QVERIFY(!QFile::exists(dir.filePath("Tarvolen/tarvolen.conf")));
    if (!contents.isEmpty())
        QVERIFY(!run.err.join('\n').contains(QString::fromLatin1(contents.trimmed())));
}

void TestCommandLine::port_in_use_said_as_such_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("status") << QStringList{"--status"};
    QTest::newRow("full read") << QStringList{"--full-read"};
    QTest::newRow("continuous reading") << QStringList{"--monitor", "--count", "1"};
}

// A port another program holds: the commands without a window say it is in
// use, not that access is denied.
void TestCommandLine::port_in_use_said_as_such()
{
    QFETCH(QStringList, command);
    PtyPair pty;
    QSerialPortLink holder(pty.slave_name());
    const Run run = run_program(QStringList{"--port", pty.slave_name()} + command);
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, QStringList{QStringLiteral("tarvolen: не удалось открыть порт %1: порт %1 занят другой программой")
                                      .arg(pty.slave_name())});
}

void TestCommandLine::help_lists_no_qt_options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("program") << QStringList{"--help"};
    QTest::newRow("full read") << QStringList{"--full-read", "--help"};
    QTest::newRow("monitor") << QStringList{"--monitor", "--help"};
    QTest::newRow("configuration") << QStringList{"--save-config", "c.json", "--help"};
    QTest::newRow("service password") << QStringList{"--set-service-password", "--help"};
    QTest::newRow("journal") << QStringList{"--journal", "--help"};
}

// The help lists the program's own options, not Qt's.
void TestCommandLine::help_lists_no_qt_options()
{
    QFETCH(QStringList, arguments);
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains("--help"), qPrintable(run.out));
    QVERIFY2(!run.out.contains("--help-all"), qPrintable(run.out));
}

// Every help, the program's and each command's, lists the same exit statuses
// and, a command's, what that command does.
void TestCommandLine::help_lists_exit_statuses_in_russian_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("what_it_does");
    QTest::newRow("program") << QStringList{"--help"} << "Без параметров открывает главное окно.";
    QTest::newRow("full read") << QStringList{"--full-read", "--help"} << "и составляет отчёт, как сервисный экран";
    QTest::newRow("monitor") << QStringList{"--monitor", "--help"} << "и читает его показания (команда 3)";
    QTest::newRow("configuration") << QStringList{"--save-config", "c.json", "--help"}
                                   << "Восстановление — операция сервисного уровня";
    QTest::newRow("service password") << QStringList{"--set-service-password", "--help"}
                                      << "Новый пароль — четыре цифры от 0 до 9";
    QTest::newRow("journal") << QStringList{"--journal", "--help"} << "Печатает записи журнала изменений";
    // The program's help says what the shared --csv does for each command.
    QTest::newRow("--csv of the journal too") << QStringList{"--help"}
                                              << "Вместе с --journal: записи в файл CSV вместо вывода.";
}

void TestCommandLine::help_lists_exit_statuses_in_russian()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, what_it_does);
    const Run run = run_program(arguments);
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains(what_it_does), qPrintable(run.out));
    QVERIFY2(run.out.contains("Использование: "), qPrintable(run.out));
    QVERIFY2(run.out.contains("Параметры:"), qPrintable(run.out));
    QVERIFY(!run.out.contains("Usage:") && !run.out.contains("Options:"));
    for (const char *line : {"  0  готово;", "  1  не удалось, ничего не сделано", "  2  ошибка в командной строке",
                             "  3  сделано, но часть чтений или записей", "  4  сравнение нашло отличия"})
        QVERIFY2(run.out.contains(QString::fromUtf8(line)), line);
}

// Qt's own texts as the program shows them: found in Qt's translations folder.
void TestCommandLine::qt_texts_in_russian()
{
    QCOMPARE(installed_catalogs_, (QStringList{"qtbase", "qtserialport"}));

    QLineEdit entry;
    entry.setText("FT-101");
    const std::unique_ptr<QMenu> menu(entry.createStandardContextMenu());
    QStringList actions;
    for (const QAction *action : menu->actions())
        actions << action->text();
    QVERIFY2(!actions.filter(QRegularExpression("^&Копировать(\t|$)")).isEmpty(), qPrintable(actions.join(", ")));

    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QString("Сохранить"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("Отмена"));
}

void TestCommandLine::password_asked_twice_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("err");
    QTest::newRow("the same twice") << QByteArray("2468\n2468\n") << 0 << "✅ Сервисный пароль сохранён\n"
                                    << QStringList();
    QTest::newRow("DOS line ends") << QByteArray("2468\r\n2468\r\n") << 0 << "✅ Сервисный пароль сохранён\n"
                                   << QStringList();
    // A refusal is its reason, one line on standard error.
    QTest::newRow("second differs") << QByteArray("2468\n2469\n") << 1 << ""
                                    << QStringList{"tarvolen: пароль не сохранён: второй ввод не совпал с первым"};
    QTest::newRow("typed once") << QByteArray("2468\n") << 1 << ""
                                << QStringList{"tarvolen: пароль не сохранён: пароль не повторён (вторая строка — "
                                               "он же, для проверки)"};
    QTest::newRow("not four digits") << QByteArray("24a8\n24a8\n") << 1 << ""
                                     << QStringList{"tarvolen: пароль не сохранён: нужны ровно четыре цифры от 0 "
                                                    "до 9, без пробелов"};
}

void TestCommandLine::password_asked_twice()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, err);
    QTemporaryDir config;
    const Run run = run_program({"--set-service-password"}, typed, config.path());
    QCOMPARE(run.exit_code, status);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);   // no prompts when nobody types
    const auto settings = program_settings(config.path());
    QCOMPARE(ServicePassword(*settings).check("2468"),
             status == 0 ? ServicePassword::Verdict::Match : ServicePassword::Verdict::NotSet);
}

// The program with its standard input on a terminal the test types on, its
// settings in `config_home`.
struct TerminalRun {
    PtyPair terminal{PtyPair::Settings::Terminal};
    QProcess program;
    QString prompts;

    TerminalRun(const QStringList &arguments, const QString &config_home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config_home);
        program.setProcessEnvironment(env);
        program.setStandardInputFile(terminal.slave_name());
        program.setReadChannel(QProcess::StandardError);
        program.start(QCoreApplication::applicationDirPath() + "/tarvolen", arguments);
    }
    // Types `line` once the prompt is on standard error.
    bool answer(const QString &prompt, const QByteArray &line)
    {
        while (!prompts.contains(prompt) && program.waitForReadyRead(10000))
            prompts += QString::fromUtf8(program.readAllStandardError());
        if (!prompts.contains(prompt))
            return false;
        prompts.clear();
        terminal.write(line);
        return true;
    }
};

// Typed on a terminal, the digits never show: the test types on the terminal
// and reads back what it would show.
void TestCommandLine::password_not_echoed_on_a_terminal()
{
    QTemporaryDir config;
    TerminalRun run({"--set-service-password"}, config.path());
    QVERIFY2(run.answer("Новый сервисный пароль (четыре цифры): ", "1357\n"), qPrintable(run.prompts));
    QVERIFY2(run.answer("Ещё раз, для проверки: ", "1357\n"), qPrintable(run.prompts));
    QVERIFY(run.program.waitForFinished(10000));

    QCOMPARE(run.program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(run.program.readAllStandardOutput()), QString("✅ Сервисный пароль сохранён\n"));
    const QByteArray shown = run.terminal.read_available(200);
    QVERIFY2(!shown.contains("1357"), shown.constData());
    QCOMPARE(ServicePassword(*program_settings(config.path())).check("1357"), ServicePassword::Verdict::Match);
}

void TestCommandLine::restore_asks_for_the_password_on_a_terminal_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    // The right password lets the restore go on, to the file it cannot read.
    QTest::newRow("right") << QByteArray("1357\n") << 1 << "tarvolen: файл конфигурации не принят: ";
    QTest::newRow("wrong") << QByteArray("7531\n") << 1 << "tarvolen: неверный сервисный пароль";
}

// A restore without a window is of the service level: the password is asked
// for on the terminal and not shown as it is typed.
void TestCommandLine::restore_asks_for_the_password_on_a_terminal()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir config;
    QVERIFY(ServicePassword(*program_settings(config.path())).store("1357"));
    TerminalRun run({"--port", config.filePath("no-such-port"), "--restore-config", config.filePath("none.json"),
                     "--yes"},
                    config.path());
    QVERIFY2(run.answer("Сервисный пароль: ", typed), qPrintable(run.prompts));
    QVERIFY(run.program.waitForFinished(10000));
    QCOMPARE(run.program.exitCode(), status);
    run.prompts += QString::fromUtf8(run.program.readAllStandardError());
    QVERIFY2(run.prompts.trimmed().startsWith(reason), qPrintable(run.prompts));
    QCOMPARE(run.prompts.trimmed().count('\n'), 0);
    const QByteArray shown = run.terminal.read_available(200);
    QVERIFY2(!shown.contains(typed.trimmed()), shown.constData());
}

// Every command of the service level takes the password from standard input
// with --password-stdin, and asks a terminal for it without; the plan of a
// restore, without --yes, writes nothing and asks for nothing.
void TestCommandLine::service_commands_ask_for_the_password_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    const QString not_a_terminal = "tarvolen: сервисный пароль не введён: стандартный ввод — не терминал (в "
                                   "сценарии передайте пароль со стандартного ввода с --password-stdin)";
    QTest::newRow("loop test, from stdin, right")
        << QStringList{"--loop-test", "12", "--password-stdin"} << QByteArray("1357\n") << 1
        << "tarvolen: не удалось открыть порт {dir}/no-such-port";
    QTest::newRow("loop test, from stdin, wrong")
        << QStringList{"--loop-test", "12", "--password-stdin"} << QByteArray("7531\n") << 1
        << "tarvolen: неверный сервисный пароль";
    QTest::newRow("loop test, piped without the option")
        << QStringList{"--loop-test", "12"} << QByteArray("1357\n") << 2 << not_a_terminal;
    QTest::newRow("restore, from stdin, wrong")
        << QStringList{"--restore-config", "{dir}/none.json", "--yes", "--password-stdin"} << QByteArray("7531\n")
        << 1 << "tarvolen: неверный сервисный пароль";
    QTest::newRow("restore, piped without the option")
        << QStringList{"--restore-config", "{dir}/none.json", "--yes"} << QByteArray("1357\n") << 2
        << not_a_terminal;
    // The plan goes on to the file, which it cannot read, without a password.
    QTest::newRow("restore's plan") << QStringList{"--restore-config", "{dir}/none.json"} << QByteArray() << 1
                                    << "tarvolen: файл конфигурации не принят: ";
    QTest::newRow("restore's plan, with the option")
        << QStringList{"--restore-config", "{dir}/none.json", "--password-stdin"} << QByteArray() << 1
        << "tarvolen: файл конфигурации не принят: ";
}

void TestCommandLine::service_commands_ask_for_the_password()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir config;
    QVERIFY(ServicePassword(*program_settings(config.path())).store("1357"));
    arguments.replaceInStrings("{dir}", config.path());
    reason.replace("{dir}", config.path());
    const Run run = run_program(QStringList{"--port", config.filePath("no-such-port")} + arguments, input,
                                config.path());
    QCOMPARE(run.exit_code, status);
    QVERIFY2(run.err.size() == 1 && run.err[0].startsWith(reason), qPrintable(run.err.join('\n')));
}

// The plan of a restore asks a terminal for nothing.
void TestCommandLine::restore_plan_asks_the_terminal_for_nothing()
{
    QTemporaryDir config;
    QVERIFY(ServicePassword(*program_settings(config.path())).store("1357"));
    TerminalRun run({"--port", config.filePath("no-such-port"), "--restore-config", config.filePath("none.json")},
                    config.path());
    QVERIFY(run.program.waitForFinished(10000));
    QCOMPARE(run.program.exitCode(), 1);
    const QString err = QString::fromUtf8(run.program.readAllStandardError());
    QVERIFY2(err.startsWith("tarvolen: файл конфигурации не принят: "), qPrintable(err));
    QVERIFY2(!err.contains("пароль"), qPrintable(err));
}

// A set password is changed only by who types it first.
void TestCommandLine::password_change_asks_for_the_current_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("kept");   // the password in force after the run
    QTest::newRow("current right") << QByteArray("1357\n2468\n2468\n") << 0 << "" << "2468";
    QTest::newRow("current wrong") << QByteArray("7531\n2468\n2468\n") << 1
                                   << "tarvolen: пароль не сохранён: неверный сервисный пароль" << "1357";
    QTest::newRow("only the new one, twice") << QByteArray("2468\n2468\n") << 1
                                             << "tarvolen: пароль не сохранён: неверный сервисный пароль" << "1357";
    QTest::newRow("nothing typed") << QByteArray() << 1
                                   << "tarvolen: пароль не сохранён: сервисный пароль не введён: стандартный ввод "
                                      "закончился"
                                   << "1357";
}

void TestCommandLine::password_change_asks_for_the_current()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, kept);
    QTemporaryDir config;
    QVERIFY(ServicePassword(*program_settings(config.path())).store("1357"));
    const Run run = run_program({"--set-service-password"}, typed, config.path());
    QCOMPARE(run.exit_code, status);
    QCOMPARE(run.err, err.isEmpty() ? QStringList() : QStringList{err});
    QCOMPARE(ServicePassword(*program_settings(config.path())).check(kept), ServicePassword::Verdict::Match);
}

// On a terminal the current password is asked for first, and not shown.
void TestCommandLine::password_change_asks_the_terminal_for_the_current()
{
    QTemporaryDir config;
    QVERIFY(ServicePassword(*program_settings(config.path())).store("1357"));
    TerminalRun run({"--set-service-password"}, config.path());
    QVERIFY2(run.answer("Текущий сервисный пароль: ", "1357\n"), qPrintable(run.prompts));
    QVERIFY2(run.answer("Новый сервисный пароль (четыре цифры): ", "2468\n"), qPrintable(run.prompts));
    QVERIFY2(run.answer("Ещё раз, для проверки: ", "2468\n"), qPrintable(run.prompts));
    QVERIFY(run.program.waitForFinished(10000));
    QCOMPARE(run.program.exitCode(), 0);
    const QByteArray shown = run.terminal.read_available(200);
    QVERIFY2(!shown.contains("1357") && !shown.contains("2468"), shown.constData());
    QCOMPARE(ServicePassword(*program_settings(config.path())).check("2468"), ServicePassword::Verdict::Match);
}

// After three wrong passwords in a row each next try waits longer, from run to
// run: a wrong one says how long, and one made sooner is refused unread.
void TestCommandLine::wrong_passwords_make_the_next_run_wait_data()
{
    QTest::addColumn<int>("wrong_before");
    QTest::addColumn<int>("next_in_s");   // when the next try may be made, from the run's start; 0: none set
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("wrong_after");
    QTest::newRow("second wrong") << 1 << 0 << QByteArray("7531\n") << "tarvolen: неверный сервисный пароль" << 2;
    QTest::newRow("third wrong") << 2 << 0 << QByteArray("7531\n")
                                 << "tarvolen: неверный сервисный пароль (следующая попытка — не раньше чем через 1 с)"
                                 << 3;
    QTest::newRow("fifth wrong") << 4 << -1 << QByteArray("7531\n")
                                 << "tarvolen: неверный сервисный пароль (следующая попытка — не раньше чем через 4 с)"
                                 << 5;
    QTest::newRow("eighth wrong") << 7 << -1 << QByteArray("7531\n")
                                  << "tarvolen: неверный сервисный пароль (следующая попытка — не раньше чем через "
                                     "30 с)"
                                  << 8;
    QTest::newRow("right, too soon") << 8 << 25 << QByteArray("1357\n")
                                     << "tarvolen: сервисный пароль не проверен: после неверных попыток следующая "
                                        "возможна через 2"
                                     << 8;
    // The right one after the wait clears the count and goes on, to the port.
    QTest::newRow("right, after the wait") << 8 << -1 << QByteArray("1357\n")
                                           << "tarvolen: не удалось открыть порт " << 0;
}

void TestCommandLine::wrong_passwords_make_the_next_run_wait()
{
    QFETCH(int, wrong_before);
    QFETCH(int, next_in_s);
    QFETCH(QByteArray, typed);
    QFETCH(QString, reason);
    QFETCH(int, wrong_after);
    QTemporaryDir config;
    {
        const auto settings = program_settings(config.path());
        ServicePassword password(*settings);
        QVERIFY(password.store("1357"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        password.keep_tries(PasswordTries(wrong_before, next_in_s == 0 ? QDateTime() : now.addSecs(next_in_s)));
    }
    const Run run = run_program({"--port", config.filePath("no-such-port"), "--loop-test", "12", "--password-stdin"},
                                typed, config.path());
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.size() == 1 && run.err[0].startsWith(reason), qPrintable(run.err.join('\n')));
    QCOMPARE(ServicePassword(*program_settings(config.path())).tries().wrong(), wrong_after);
}

// When Qt cannot open the window (no display, a platform plugin missing),
// the program says so and what works without a window, and then what Qt
// said of the reason.
void TestCommandLine::window_that_cannot_open_says_why_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no display") << "xcb" << "could not connect to display";
    QTest::newRow("no such platform plugin") << "nosuchplatform" << "\"nosuchplatform\"";
}

void TestCommandLine::window_that_cannot_open_says_why()
{
    QFETCH(QString, platform);
    QFETCH(QString, reason);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", platform);
    const Run run = run_program({}, {}, {}, env);
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.size() > 2, qPrintable(run.err.join('\n')));
    QVERIFY2(run.err[0].startsWith("tarvolen: окно не открыть: графическая система Qt не запустилась"),
             qPrintable(run.err[0]));
    QVERIFY(run.err[0].contains("tarvolen --port ПОРТ --full-read"));
    QCOMPARE(run.err[1], QStringLiteral("Сообщение Qt:"));
    QVERIFY2(run.err.mid(2).join('\n').contains(reason), qPrintable(run.err.join('\n')));
}

// Each command on a port prints its result on standard output and nothing
// else; a settings warning goes to standard error, and so do the frames, with
// --verbose only: every request the simulator received, one "📤" line each.
void TestCommandLine::results_alone_on_standard_output_data()
{
    QTest::addColumn<QStringList>("command");   // after --port; {dir}: a fresh folder
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("lines");             // on standard output; -1: any number
    QTest::addColumn<QString>("first");         // its first line, a pattern
    QTest::addColumn<QString>("last");          // its last line, a pattern
    struct Command {
        const char *name;
        QStringList arguments;
        int lines;
        QString first;
        QString last;
    };
    const QString json = QStringLiteral(R"(^\{"address":%1,.*"tag":"%2"\}$)");
    const QString sample = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT.*; Ток: .* мА$");
    const QList<Command> commands{
        {"scan as JSON", {"--scan", "--json"}, 2, json.arg(1).arg("FT-101"), json.arg(4).arg("FV-205")},
        {"scan", {"--scan"}, 2, "^адрес 1: Сорвел-А ", "^адрес 4: Кредан-А "},
        {"status", {"--status"}, 1, "^Сорвел-А, ID 01E241: ✅ Неисправностей нет$", "Неисправностей нет$"},
        {"full read", {"--full-read"}, -1, "^-----BEGIN TARVOLEN REPORT-----$", "^-----END TARVOLEN REPORT-----$"},
        {"full read to a file", {"--full-read", "--output", "{dir}/r.txt"}, 0, {}, {}},
        {"monitor", {"--monitor", "--count", "2"}, 2, sample, sample},
        {"save", {"--save-config", "{dir}/c.json"}, 1, "^✅ Конфигурация сохранена в .*/c\\.json$", "c\\.json$"},
    };
    for (const Command &c : commands)
        for (const bool verbose : {false, true})
            QTest::addRow("%s%s", c.name, verbose ? ", with frames" : "")
                << c.arguments << verbose << c.lines << c.first << c.last;
}

void TestCommandLine::results_alone_on_standard_output()
{
    QFETCH(QStringList, command);
    QFETCH(bool, verbose);
    QFETCH(int, lines);
    QFETCH(QString, first);
    QFETCH(QString, last);
    sim::SimulatorProcess simulator({"--device", "electromag@1", "--device", "vortex@4"});
    QVERIFY(simulator.wait_for_link());
    QTemporaryDir config;
    program_settings(config.path())->setValue("link/retries", "9");
    command.replaceInStrings("{dir}", config.path());
    QStringList arguments = QStringList{"--port", simulator.link_path()} + command;
    if (verbose)
        arguments << "--verbose";

    const Run run = run_program(arguments, {}, config.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err.join('\n')));
    QStringList out = run.out.split('\n');
    QCOMPARE(out.takeLast(), QString());   // after the last line end
    if (lines >= 0)
        QCOMPARE(out.size(), lines);
    if (!out.isEmpty()) {
        QVERIFY2(QRegularExpression(first).match(out.first()).hasMatch(), qPrintable(out.first()));
        QVERIFY2(QRegularExpression(last).match(out.last()).hasMatch(), qPrintable(out.last()));
    }
    QVERIFY2(out.filter(QRegularExpression("^(📤|📥|🔁|ℹ️|\\[WARNING\\])")).isEmpty(), qPrintable(run.out));

    QCOMPARE(run.err.filter("[WARNING]"),
             QStringList{"[WARNING] Настройка link/retries = «9» не принята (нужно целое число от 0 до 5); действует 2"});
    const int frames = run.err.filter(QRegularExpression("^📤 ")).size();
    QCOMPARE(run.err.filter(QRegularExpression("^📥 ?")).size(), frames);
    simulator.stop();
    QCOMPARE(frames, verbose ? requests_in_record(simulator.record()).size() : 0);
    QVERIFY(!verbose || frames > 0);
}

void TestCommandLine::version_names_the_program_and_qt()
{
    const Run run = run_program({"--version"});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, QStringLiteral("Tarvolen 1.0 (Qt %1)\n").arg(qVersion()));
    QCOMPARE(run.err, QStringList());
}

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
