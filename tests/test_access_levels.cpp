// Access levels: the password test, the lock, the service screens and the
// full-read button; the stored password itself and the command that sets it.
#include "app/hartip_key_dialog.h"
#include "hart/hartip_key.h"
#include "headless/password_command.h"
#include "headless/password_tries.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTimeZone>
#include <QTimer>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using sim::DeviceKind;
using Verdict = ServicePassword::Verdict;
Q_DECLARE_METATYPE(ServicePassword::Verdict)

namespace {

const QString WRONG = QStringLiteral("❌ Неверный пароль для уровня «сервисный»");
const QString HOW_TO_SET =
    QStringLiteral("ℹ️ Сервисный пароль не задан: задайте его командой «tarvolen --set-service-password»");

void choose_level(RootApp &window, const QString &level)
{
    window.access_panel->selector->setCurrentText(level);
    window.access_panel->on_level_changed();
}

// Connects to the instrument on COM1 and opens its screen with the right password.
void open_first_at_service_level(WindowFixture &f)
{
    f.connect_to("COM1");
    choose_level(*f.window, ACCESS_SERVICE);
    f.window->access_panel->password_entry->setText("4321");
    QVERIFY(open_when_judged(*f.window));
}

// Settings in a file of the test's own, never the user's.
struct TempSettings {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("tarvolen.ini"), QSettings::IniFormat};
    QByteArray file_text()
    {
        settings.sync();
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

class TestAccessLevels : public QObject {
    Q_OBJECT
private slots:
    void refused_passwords_data();
    void refused_passwords();
    void level_choice_swaps_entry_and_hint();
    void user_level_locks_for_the_run();
    void level_label_stands_where_the_choice_stood();
    void service_level_gives_service_screens_for_the_run();
    void level_is_the_item_chosen_not_its_words_data();
    void level_is_the_item_chosen_not_its_words();
    void full_read_button_delegates_to_the_shown_screen();
    void password_judged_off_the_gui_thread();
    void wrong_passwords_make_the_next_try_wait();
    void wait_grows_after_wrong_tries_data();
    void wait_grows_after_wrong_tries();
    void gateway_key_asked_at_the_service_level_data();
    void gateway_key_asked_at_the_service_level();
    void gateway_key_dialog_keeps_only_a_right_key();

    void well_formed_data();
    void well_formed();
    void stored_password_judges_exact_text_data();
    void stored_password_judges_exact_text();
    void hash_only_and_fresh_salt();
    void set_command_data();
    void set_command();
};

void TestAccessLevels::gateway_key_asked_at_the_service_level_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("button_shown");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("lines");
    const QString kept = QStringLiteral("✅ Ключ шлюза HART-IP 10.0.0.7:5094 сохранён");
    QTest::newRow("service level, right password") << "hartips://10.0.0.7" << ACCESS_SERVICE << "4321" << true
                                                   << QStringList{"10.0.0.7:5094"} << QStringList{kept};
    QTest::newRow("over UDP") << "hartips+udp://10.0.0.7:5094" << ACCESS_SERVICE << "4321" << true
                              << QStringList{"10.0.0.7:5094"} << QStringList{kept};
    QTest::newRow("service level, wrong password") << "hartips://10.0.0.7" << ACCESS_SERVICE << "1111" << true
                                                   << QStringList{} << QStringList{WRONG};
    QTest::newRow("user level") << "hartips://10.0.0.7" << ACCESS_USER << "" << true << QStringList{}
                                << QStringList{"ℹ️ Ключ шлюза HART-IP задаётся на уровне «сервисный»: выберите его и "
                                               "введите сервисный пароль"};
    QTest::newRow("a gateway without security") << "hartip://10.0.0.7" << ACCESS_SERVICE << "4321" << false
                                                << QStringList{}
                                                << QStringList{"ℹ️ Шлюз 10.0.0.7:5094 работает без ключа: ключ "
                                                               "нужен для hartips:// и hartips+udp://"};
}

// «Ключ шлюза…» beside «Подключить» for a secured gateway: the key is asked
// only at the service level, its password judged as «▶» judges it.
void TestAccessLevels::gateway_key_asked_at_the_service_level()
{
    QFETCH(QString, port);
    QFETCH(QString, level);
    QFETCH(QString, typed);
    QFETCH(bool, button_shown);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, lines);
    WindowFixture f;
    f.window->show();
    f.window->port_row->choose_port(port);
    QCOMPARE(f.window->port_row->hartip_key_btn->isVisible(), button_shown);
    choose_level(*f.window, level);
    f.window->access_panel->password_entry->setText(typed);
    f.window->ask_hartip_key();
    QVERIFY(QTest::qWaitFor([&f] { return !f.window->access_panel->busy(); }, 10000));
    QCOMPARE(f.keys_asked, asked);
    QCOMPARE(f.window->prelog->lines(), lines);
    f.window->port_row->choose_port("COM1");
    QVERIFY(!f.window->port_row->hartip_key_btn->isVisible());
}

// The dialog keeps an identity and a key of 16 to 64 bytes in hex, the
// settings file the owner's alone; anything else is said in it and nothing kept.
void TestAccessLevels::gateway_key_dialog_keeps_only_a_right_key()
{
    TempSettings temp;
    const HartIpAddress gateway = parse_hartip_address("hartips://10.0.0.7");
    HartIpKeyDialog dialog(gateway, temp.settings);
    QCOMPARE(dialog.key_entry()->echoMode(), QLineEdit::Password);
    dialog.identity_entry()->setText("client-1");
    dialog.key_entry()->setText("00112233");
    dialog.keep();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.problem_label()->text(), QStringLiteral("❌ Ключ не сохранён: ключ должен быть от 16 до 64 байт, а в нём 4"));
    QVERIFY(!stored_hartip_key(temp.settings, gateway));

    const QString hex = QStringLiteral("000102030405060708090a0b0c0d0e0f");
    dialog.key_entry()->setText(hex);
    dialog.keep();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const std::optional<HartIpKey> kept = stored_hartip_key(temp.settings, gateway);
    QVERIFY(kept);
    QCOMPARE(kept->identity, QByteArray("client-1"));
    QCOMPARE(kept->key, QByteArray::fromHex(hex.toLatin1()));
    QCOMPARE(QFile::permissions(temp.settings.fileName()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // Asked again, it offers the identity kept, never the key.
    HartIpKeyDialog again(gateway, temp.settings);
    QCOMPARE(again.identity_entry()->text(), QStringLiteral("client-1"));
    QCOMPARE(again.key_entry()->text(), QString());
}

void TestAccessLevels::refused_passwords_data()
{
    QTest::addColumn<Verdict>("when_wrong");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty field") << Verdict::Mismatch << "" << QStringList{WRONG};
    QTest::newRow("right digits and a space") << Verdict::Mismatch << "4321 " << QStringList{WRONG};
    QTest::newRow("a space and right digits") << Verdict::Mismatch << " 4321" << QStringList{WRONG};
    QTest::newRow("wrong digits") << Verdict::Mismatch << "1234" << QStringList{WRONG};
    QTest::newRow("no password set") << Verdict::NotSet << "4321" << QStringList{WRONG, HOW_TO_SET};
}

void TestAccessLevels::refused_passwords()
{
    QFETCH(Verdict, when_wrong);
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);

    WindowFixture f({}, when_wrong);
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    choose_level(*f.window, ACCESS_SERVICE);
    QTest::keyClicks(f.window->access_panel->password_entry, typed);
    ConsoleRecorder console;
    QTest::mouseClick(f.window->port_row->open_gui_btn, Qt::LeftButton);
    QTRY_VERIFY(!f.window->access_panel->busy());

    QCOMPARE(f.window->prelog->lines(), lines);
    QVERIFY(f.window->prelog->shown());
    QCOMPARE(console.lines.last(), QStringLiteral("[DEBUG] Неверный пароль для уровня «сервисный» — GUI не открыт"));
    QVERIFY(!f.window->devices.at(0).gui);
    QVERIFY(!f.window->access_panel->locked());
    QVERIFY(!f.window->access_panel->selector->isHidden());
    for (const QString &line : console.lines + f.window->prelog->lines())
        QVERIFY2(typed.trimmed().isEmpty() || !line.contains(typed.trimmed()), qPrintable(line));

    // Corrected, the same entry opens at the service level.
    if (when_wrong == Verdict::Mismatch) {
        f.window->access_panel->password_entry->setText("4321");
        QVERIFY(open_when_judged(*f.window));
        QVERIFY(qobject_cast<ServiceRecordingScreen *>(f.window->devices.at(0).gui));
    }
}

void TestAccessLevels::level_choice_swaps_entry_and_hint()
{
    WindowFixture f;
    QVERIFY(f.window->access_panel->password_entry->isHidden());
    QVERIFY(!f.window->access_panel->password_hint->isHidden());

    choose_level(*f.window, ACCESS_SERVICE);
    QVERIFY(!f.window->access_panel->password_entry->isHidden());
    QVERIFY(f.window->access_panel->password_hint->isHidden());
    f.window->access_panel->password_entry->setText("4321");

    choose_level(*f.window, ACCESS_USER);
    QVERIFY(f.window->access_panel->password_entry->isHidden());
    QVERIFY(!f.window->access_panel->password_hint->isHidden());
    QCOMPARE(f.window->access_panel->password(), QString());

    choose_level(*f.window, ACCESS_SERVICE);
    QCOMPARE(f.window->access_panel->password(), QString());
    QCOMPARE(f.window->access_panel->password_entry->echoMode(), QLineEdit::Password);
}

void TestAccessLevels::user_level_locks_for_the_run()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Vortex, 2);
    f.connect_to("COM1");
    f.window->open_selected_device_gui();

    QVERIFY(f.window->access_panel->locked());
    for (QWidget *w : {static_cast<QWidget *>(f.window->access_panel->label), static_cast<QWidget *>(f.window->access_panel->selector),
                       static_cast<QWidget *>(f.window->access_panel->password_label),
                       static_cast<QWidget *>(f.window->access_panel->password_entry),
                       static_cast<QWidget *>(f.window->access_panel->password_hint)})
        QVERIFY(w->isHidden());
    QVERIFY(!f.window->access_panel->level_label->isHidden());
    QCOMPARE(f.window->access_panel->level_label->text(), ACCESS_USER);
    QVERIFY(f.window->access_panel->level_label->font().bold());

    // The level can no longer change: the next instrument also gets its user screen.
    f.window->access_panel->selector->setCurrentText(ACCESS_SERVICE);
    f.window->access_panel->password_entry->setText("4321");
    f.window->access_panel->on_level_changed();
    f.connect_to("COM2");
    f.window->open_selected_device_gui();
    RecordingScreen *second = f.screen(1);
    QVERIFY(second);
    QVERIFY(!second->service);
    QVERIFY(f.window->read_all_save_btn->isHidden());
    QCOMPARE(f.window->access_panel->level_label->text(), ACCESS_USER);
}

void TestAccessLevels::level_label_stands_where_the_choice_stood()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Where a label's text begins, in the window.
    const auto text_x = [&](const QLabel *label) {
        return label->mapTo(f.window.get(), label->contentsRect().topLeft()).x();
    };
    const int choice_x = text_x(f.window->access_panel->label);
    QVERIFY(choice_x > 0);
    f.connect_to("COM1");
    f.window->open_selected_device_gui();
    QTRY_COMPARE(text_x(f.window->access_panel->level_label), choice_x);
}

void TestAccessLevels::service_level_gives_service_screens_for_the_run()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Vortex, 2);
    open_first_at_service_level(f);

    auto *first = qobject_cast<ServiceRecordingScreen *>(f.window->devices.at(0).gui);
    QVERIFY(first);
    QCOMPARE(f.window->access_panel->level_label->text(), ACCESS_SERVICE);
    QVERIFY(!f.window->read_all_save_btn->isHidden());
    // The service driver shares the entry's port and address; the entry keeps its own driver.
    auto *service_driver = dynamic_cast<ElectromagExpDevice *>(first->driver.get());
    QVERIFY(service_driver);
    const DeviceEntry &entry = f.window->devices.at(0);
    QVERIFY(dynamic_cast<ElectromagDevice *>(entry.device.get()));
    QCOMPARE(service_driver->serial, entry.device->serial);
    QCOMPARE(service_driver->address, entry.device->address);

    // A second instrument later: its service screen, without asking again.
    f.connect_to("COM2");
    f.window->open_selected_device_gui();
    auto *second = qobject_cast<ServiceRecordingScreen *>(f.window->devices.at(1).gui);
    QVERIFY(second);
    QVERIFY(dynamic_cast<VortexExpDevice *>(second->driver.get()));
    QVERIFY(f.window->prelog->lines().isEmpty());
}

void TestAccessLevels::level_is_the_item_chosen_not_its_words_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("password_asked");
    QTest::addColumn<QString>("screen");   // the class of the screen opened; empty: none
    QTest::newRow("user") << 0 << QString() << false << "RecordingScreen";
    QTest::newRow("service, right password") << 1 << "4321" << true << "ServiceRecordingScreen";
    QTest::newRow("service, wrong password") << 1 << "1234" << true << QString();
}

// The drop-down's words may change (another wording, a translation): the
// level is the item chosen, and the service item still asks for the password.
void TestAccessLevels::level_is_the_item_chosen_not_its_words()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(bool, password_asked);
    QFETCH(QString, screen);
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    f.window->access_panel->selector->setItemText(0, QStringLiteral("Пользователь"));
    f.window->access_panel->selector->setItemText(1, QStringLiteral("Сервис"));
    f.window->access_panel->selector->setCurrentIndex(item);
    f.window->access_panel->on_level_changed();
    QCOMPARE(!f.window->access_panel->password_entry->isHidden(), password_asked);
    QCOMPARE(f.window->access_panel->password_hint->isHidden(), password_asked);
    f.window->access_panel->password_entry->setText(typed);
    QVERIFY(open_when_judged(*f.window));

    const ReaderFrame *opened = f.window->devices.at(0).gui;
    QCOMPARE(opened ? QString::fromLatin1(opened->metaObject()->className()) : QString(), screen);
    QCOMPARE(f.window->prelog->lines(), screen.isEmpty() ? QStringList{WRONG} : QStringList{});
}

void TestAccessLevels::full_read_button_delegates_to_the_shown_screen()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag, 1);
    f.plug("COM2", DeviceKind::Electromag, 2);
    open_first_at_service_level(f);
    RecordingScreen *screen = f.screen(0);

    QTest::mouseClick(f.window->read_all_save_btn, Qt::LeftButton);
    QCOMPARE(screen->calls.filter("read_all_and_save").size(), 1);

    f.connect_to("COM2");                       // no screen shown now
    QVERIFY(!f.window->current_frame);
    QTest::mouseClick(f.window->read_all_save_btn, Qt::LeftButton);
    QCOMPARE(screen->calls.filter("read_all_and_save").size(), 1);
}

// The hash takes a good part of a second: it is made on a thread of its own,
// once per "▶", while the window goes on and "▶" and the level's choice wait.
void TestAccessLevels::password_judged_off_the_gui_thread()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    QSemaphore judging;
    QSemaphore go_on;
    QAtomicInt judgings = 0;
    QThread *judged_on = nullptr;
    f.while_judging = [&] {
        judged_on = QThread::currentThread();
        judgings.ref();
        judging.release();
        go_on.tryAcquire(1, 5000);   // on the GUI thread it would hold the window, not lock it
    };
    f.connect_to("COM1");
    choose_level(*f.window, ACCESS_SERVICE);
    f.window->access_panel->password_entry->setText("4321");
    QTest::mouseClick(f.window->port_row->open_gui_btn, Qt::LeftButton);

    QVERIFY(judging.tryAcquire(1, 5000));
    bool timer_fired = false;
    QTimer::singleShot(0, f.window.get(), [&timer_fired] { timer_fired = true; });
    QTRY_VERIFY(timer_fired);
    QVERIFY(!f.window->port_row->open_gui_btn->isEnabled());
    QVERIFY(!f.window->access_panel->selector->isEnabled());
    QVERIFY(f.window->access_panel->password_entry->isReadOnly());
    QVERIFY(!f.window->devices.at(0).gui);

    go_on.release();
    QTRY_VERIFY(f.window->devices.at(0).gui);
    QVERIFY(qobject_cast<ServiceRecordingScreen *>(f.window->devices.at(0).gui));
    QVERIFY(judged_on && judged_on != QCoreApplication::instance()->thread());
    QCOMPARE(judgings.loadRelaxed(), 1);
    QVERIFY(f.window->port_row->open_gui_btn->isEnabled());
    QCOMPARE(f.window->access_panel->level_label->text(), ACCESS_SERVICE);
}

// After three wrong passwords the next try waits: the log says how long and
// "▶" is disabled meanwhile, the window going on.
void TestAccessLevels::wrong_passwords_make_the_next_try_wait()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    choose_level(*f.window, ACCESS_SERVICE);
    QPushButton *open = f.window->port_row->open_gui_btn;
    for (int wrong = 1; wrong <= 2; ++wrong) {
        f.window->access_panel->password_entry->setText("1111");
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY(!f.window->access_panel->busy());
        QVERIFY(open->isEnabled());
    }
    QCOMPARE(f.window->prelog->lines(), (QStringList{WRONG, WRONG}));

    f.window->access_panel->password_entry->setText("1112");
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE(f.window->prelog->lines().size(), 4);
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(f.window->prelog->lines().mid(2),
             (QStringList{WRONG, QStringLiteral("ℹ️ Следующая попытка — через 1 с: до тех пор «▶» недоступна")}));
    QVERIFY(!open->isEnabled());
    // Meanwhile even the right password opens nothing.
    f.window->access_panel->password_entry->setText("4321");
    f.window->open_selected_device_gui();
    QTest::qWait(100);
    QVERIFY(!f.window->devices.at(0).gui);
    QVERIFY(!open->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(open->isEnabled(), 5000);
    QVERIFY2(waited.elapsed() >= 800, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(open_when_judged(*f.window));
    QVERIFY(qobject_cast<ServiceRecordingScreen *>(f.window->devices.at(0).gui));
    QCOMPARE(f.window->prelog->lines().size(), 4);
}

void TestAccessLevels::wait_grows_after_wrong_tries_data()
{
    QTest::addColumn<int>("wrong");
    QTest::addColumn<int>("wait");
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("two") << 2 << 0;
    QTest::newRow("three") << 3 << 1;
    QTest::newRow("four") << 4 << 2;
    QTest::newRow("five") << 5 << 4;
    QTest::newRow("six") << 6 << 8;
    QTest::newRow("seven") << 7 << 16;
    QTest::newRow("eight: the longest") << 8 << 30;
    QTest::newRow("nine") << 9 << 30;
    QTest::newRow("a thousand") << 1000 << 30;
}

// The wait after each wrong try in a row, on a clock of the test's own; the
// count as the commands without a window keep it between runs.
void TestAccessLevels::wait_grows_after_wrong_tries()
{
    QFETCH(int, wrong);
    QFETCH(int, wait);
    QCOMPARE(wait_after_wrong_tries(wrong), wait);

    PasswordTries tries;
    QDateTime now(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc());
    int said = -1;
    for (int i = 0; i < wrong; ++i) {
        now = now.addSecs(40);
        QCOMPARE(tries.wait_left(now), 0);   // each try here after the wait before it
        said = tries.record(false, now);
    }
    QCOMPARE(said, wait);
    QCOMPARE(tries.wrong(), wrong);
    QCOMPARE(tries.wait_left(now), wait);
    QCOMPARE(tries.wait_left(now.addMSecs(wait * 1000 - 300)), wait > 0 ? 1 : 0);
    QCOMPARE(tries.wait_left(now.addSecs(wait)), 0);
    // A clock set back does not make the wait longer than the longest.
    QCOMPARE(tries.wait_left(now.addDays(-1)), wait > 0 ? 30 : 0);

    TempSettings temp;
    ServicePassword(temp.settings).keep_tries(tries);
    QSettings reread(temp.settings.fileName(), QSettings::IniFormat);
    const PasswordTries kept = ServicePassword(reread).tries();
    QCOMPARE(kept.wrong(), wrong);
    QCOMPARE(kept.wait_left(now), wait);

    // The right password clears the count: the next wrong one waits nothing.
    QCOMPARE(tries.record(true, now.addSecs(wait)), 0);
    QCOMPARE(tries.wrong(), 0);
    QCOMPARE(tries.record(false, now.addSecs(wait + 1)), 0);
    ServicePassword(temp.settings).keep_tries(PasswordTries());
    QVERIFY(!temp.file_text().contains("wrong_tries"));
}

void TestAccessLevels::well_formed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("0000") << "0000" << true;
    QTest::newRow("9876") << "9876" << true;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("five digits") << "12345" << false;
    QTest::newRow("a letter") << "12a4" << false;
    QTest::newRow("a space") << "123 " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤") << false;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << false;
}

void TestAccessLevels::well_formed()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(ServicePassword::well_formed(text), ok);
}

void TestAccessLevels::stored_password_judges_exact_text_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("the password") << "0742" << Verdict::Match;
    QTest::newRow("trailing space") << "0742 " << Verdict::Mismatch;
    QTest::newRow("without the leading zero") << "742" << Verdict::Mismatch;
    QTest::newRow("one digit off") << "0743" << Verdict::Mismatch;
    QTest::newRow("empty") << "" << Verdict::Mismatch;
}

void TestAccessLevels::stored_password_judges_exact_text()
{
    QFETCH(QString, typed);
    QFETCH(Verdict, verdict);
    TempSettings temp;
    ServicePassword password(temp.settings);
    QCOMPARE(password.check(typed), Verdict::NotSet);
    QVERIFY(password.store("0742"));
    QCOMPARE(password.check(typed), verdict);
    // A fresh reader of the same file judges the same.
    QSettings reread(temp.settings.fileName(), QSettings::IniFormat);
    QCOMPARE(ServicePassword(reread).check(typed), verdict);
}

void TestAccessLevels::hash_only_and_fresh_salt()
{
    TempSettings a, b;
    QVERIFY(ServicePassword(a.settings).store("5555"));
    QVERIFY(ServicePassword(b.settings).store("5555"));
    const QByteArray text_a = a.file_text();
    QVERIFY(!text_a.isEmpty());
    QVERIFY(!text_a.contains("5555"));
    QVERIFY(!text_a.contains(QByteArray("5555").toBase64()));
    QVERIFY(text_a != b.file_text());           // a fresh salt each time
    QVERIFY(!ServicePassword(a.settings).store("55555"));
    QCOMPARE(ServicePassword(a.settings).check("5555"), Verdict::Match);
}

void TestAccessLevels::set_command_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<bool>("ended");   // input ended after the first line
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("пароль не сохранён: нужны ровно четыре цифры от 0 до 9, без пробелов");
    const QString saved = QStringLiteral("✅ Сервисный пароль сохранён");
    QTest::newRow("four digits twice") << "2468" << "2468" << false << 0 << saved;
    QTest::newRow("DOS line ends") << "2468\r" << "2468\r" << false << 0 << saved;
    QTest::newRow("nothing typed") << "" << "" << false << 1 << refused;
    QTest::newRow("trailing space") << "2468 " << "2468 " << false << 1 << refused;
    QTest::newRow("letters") << "abcd" << "abcd" << false << 1 << refused;
    QTest::newRow("six digits") << "246800" << "246800" << false << 1 << refused;
    QTest::newRow("second differs") << "2468" << "2486" << false << 1
                                    << "пароль не сохранён: второй ввод не совпал с первым";
    QTest::newRow("second empty") << "2468" << "" << false << 1 << "пароль не сохранён: второй ввод не совпал с первым";
    QTest::newRow("no second line") << "2468" << "" << true << 1
                                    << "пароль не сохранён: пароль не повторён (вторая строка — он же, для проверки)";
}

void TestAccessLevels::set_command()
{
    QFETCH(QString, typed);
    QFETCH(QString, repeated);
    QFETCH(bool, ended);
    QFETCH(int, code);
    QFETCH(QString, message);
    TempSettings temp;
    ConsoleRecorder console;
    const HeadlessOutcome outcome =
        set_service_password(typed, ended ? std::nullopt : std::optional<QString>(repeated), temp.settings);
    QCOMPARE(outcome.exit_code, code);
    // The line that says it is stored on standard output; a refusal's reason
    // for standard error.
    QCOMPARE(console.lines, code == 0 ? QStringList{message} : QStringList());
    QCOMPARE(outcome.reason, code == 0 ? QString() : message);
    ServicePassword stored(temp.settings);
    QCOMPARE(stored.check("2468"), code == 0 ? Verdict::Match : Verdict::NotSet);
}

QTEST_MAIN(TestAccessLevels)
#include "test_access_levels.moc"
