// The About window: its place over the main window, its texts from the
// settings, its links, and that it holds the input while open; the program's
// own pictures beside it.
#include "app/about_window.h"
#include "app/link_label.h"
#include "log_recorder.h"
#include "utils/resource_utils.h"
#include "window_fixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QImage>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Receives the addresses the links hand to the system.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// A click delivered as the windowing system delivers it, so that a modal
// window can hold it back (a click sent to the widget itself would not be).
void click_through_platform(QWidget *widget)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// Shows the main window and chooses «О программе» in the menu of "?"; the About window it opened.
AboutWindow *press_help(WindowFixture &f)
{
    f.window->show();
    if (!QTest::qWaitForWindowExposed(f.window.get()))
        return nullptr;
    f.window->port_row->about_action->trigger();
    return f.window->findChild<AboutWindow *>();
}

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void shows_contacts_and_opens_links();
    void link_that_cannot_open_warns();
    void holds_input_while_open();
    void pictures_beside_the_program_data();
    void pictures_beside_the_program();
    void resource_found_built_or_installed_data();
    void resource_found_built_or_installed();
};

void TestAboutWindow::initTestCase()
{
    // Keeps the user's real settings out of reach.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Tarvolen");
    QCoreApplication::setApplicationName("tarvolen-test");
    QSettings().clear();
}

void TestAboutWindow::placement_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("centred, a third down") << QRect(100, 50, 800, 600) << QSize(400, 300) << QPoint(300, 150);
    QTest::newRow("odd differences round down") << QRect(100, 50, 801, 602) << QSize(400, 300) << QPoint(300, 150);
    QTest::newRow("wider than the owner, negative halves round down")
        << QRect(200, 100, 300, 200) << QSize(401, 205) << QPoint(149, 98);
    QTest::newRow("would go left of and above the origin") << QRect(10, 0, 300, 200) << QSize(500, 260)
                                                            << QPoint(0, 0);
}

void TestAboutWindow::placement()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(AboutWindow::placement(owner, size), expected);
}

void TestAboutWindow::shows_contacts_and_opens_links()
{
    QSettings().setValue("about/site", "https://meters.example/contacts");
    QSettings().setValue("about/email", "service@meters.example");
    QSettings().setValue("about/phone", "+7 (111) 222-33-44");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");

    WindowFixture f;
    AboutWindow *about = press_help(f);
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("О программе"));
    QVERIFY(about->isModal());
    QCOMPARE(about->pos(), AboutWindow::placement(f.window->frameGeometry(), about->size()));

    QStringList texts;
    for (const QLabel *label : about->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains("Tarvolen 1.0"));
    QVERIFY2(texts.contains(QStringLiteral("Версия 1.0 (Qt %1)").arg(qVersion())), qPrintable(texts.join('\n')));
    QVERIFY(texts.contains("+7 (111) 222-33-44"));
    QVERIFY(texts.contains("Программа предназначена для настройки электромагнитных и вихревых расходомеров "
                           "компании ООО \"Ведмарис\" по протоколу HART."));

    const auto links = about->findChildren<LinkLabel *>();
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0]->text(), QStringLiteral("meters.example"));
    QCOMPARE(links[1]->text(), QStringLiteral("service@meters.example"));
    QTest::mouseClick(links[0], Qt::LeftButton);
    QTest::mouseClick(links[1], Qt::RightButton);   // only the left button opens
    QTest::mouseClick(links[1], Qt::LeftButton);
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl("https://meters.example/contacts"),
                                          QUrl("mailto:service@meters.example")}));

    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    about->close();
    QSettings().clear();
}

void TestAboutWindow::link_that_cannot_open_warns()
{
    LinkLabel link("нигде", QUrl("tarvolen-nowhere:contacts"));
    link.show();
    ConsoleRecorder console;
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(console.lines.size(), 1);
    QVERIFY2(console.lines[0].startsWith("[WARNING] Не удалось открыть tarvolen-nowhere:contacts: "),
             qPrintable(console.lines[0]));
}

void TestAboutWindow::holds_input_while_open()
{
    WindowFixture f;
    AboutWindow *about = press_help(f);
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));

    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(about));
    click_through_platform(f.window->port_row->connect_btn);
    QVERIFY(f.window->prelog->lines().isEmpty());    // the click did not reach "Подключить"

    // Each press of "?" opens a new window.
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.window->show_about();
    f.window->show_about();
    QCOMPARE(f.window->findChildren<AboutWindow *>().size(), 2);

    for (AboutWindow *w : f.window->findChildren<AboutWindow *>())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    click_through_platform(f.window->port_row->connect_btn);
    QVERIFY(!f.window->prelog->lines().isEmpty());
}

void TestAboutWindow::pictures_beside_the_program_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("window icon") << "icon.ico" << QSize(64, 64);
    QTest::newRow("electromagnetic meter") << "ui/images/C1A4.png" << QSize(200, 280);
    QTest::newRow("vortex meter") << "ui/images/C2D9.png" << QSize(200, 280);
}

void TestAboutWindow::pictures_beside_the_program()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(resource_path(path));
    QVERIFY2(!image.isNull(), qPrintable(resource_path(path)));
    QCOMPARE(image.size(), size);
    // Drawn, not blank: the middle of the picture is opaque.
    QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
}

void TestAboutWindow::resource_found_built_or_installed_data()
{
    QTest::addColumn<QStringList>("present");   // files under the tree, relative to its root
    QTest::addColumn<QString>("found");          // where the layout file is looked for

    const QString beside = QStringLiteral("usr/bin/devices/hart_commands.json");
    const QString installed = QStringLiteral("usr/share/tarvolen/devices/hart_commands.json");
    QTest::newRow("beside the program, as built") << QStringList{beside} << beside;
    QTest::newRow("installed under share") << QStringList{installed} << installed;
    QTest::newRow("beside the program wins over installed") << QStringList{beside, installed} << beside;
    QTest::newRow("nowhere: the path beside the program") << QStringList{} << beside;
}

void TestAboutWindow::resource_found_built_or_installed()
{
    QFETCH(QStringList, present);
    QFETCH(QString, found);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("usr/bin"));
    for (const QString &file : present) {
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
        QFile out(root.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    QCOMPARE(resource_path_in(root.filePath("usr/bin"), "devices/hart_commands.json"), root.filePath(found));
}

QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
