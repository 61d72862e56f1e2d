// The user guide kept true to the program: every option of the program's
// and the simulator's help and every button of every window is told of,
// every picture and page it names is there, and F1 opens the page of the
// window in front.

#include "app/about_window.h"
#include "app/user_guide.h"
#include "guis/config_compare_window.h"
#include "guis/loop_test_dialog.h"
#include "guis/trim_dialog.h"
#include "headless/command_line.h"
#include "headless/command_table.h"
#include "utils/resource_utils.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QDir GUIDE_SOURCE(QStringLiteral(TARVOLEN_GUIDE_SOURCE_DIR));

// The pages as written, by file name.
QMap<QString, QString> guide_pages()
{
    QMap<QString, QString> pages;
    for (const QFileInfo &page : GUIDE_SOURCE.entryInfoList({QStringLiteral("*.md")}, QDir::Files)) {
        QFile file(page.filePath());
        if (file.open(QIODevice::ReadOnly))
            pages.insert(page.fileName(), QString::fromUtf8(file.readAll()));
    }
    return pages;
}

QString whole_guide()
{
    return guide_pages().values().join(QLatin1Char('\n'));
}

// What `pattern`'s first group catches in `text`, each once.
QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    const QRegularExpression expression(pattern);
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    found.removeDuplicates();
    return found;
}

// The options a help text names: --save-config, -h.
QStringList options_in(const QString &help)
{
    return captures(help, QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)(?![\\w-])"));
}

// The options `options` the guide never names, a whole word each.
QStringList untold_options(const QStringList &options, const QString &guide)
{
    QStringList untold;
    for (const QString &option : options) {
        const QRegularExpression told(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(option)));
        if (!guide.contains(told))
            untold << option;
    }
    return untold;
}

// The texts of the window's buttons and check boxes and of its menus'
// entries (without a shortcut's hint), as the user reads them.
QStringList button_texts(const QWidget *window)
{
    QStringList texts;
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A date entry's calendar names months and years, not actions.
        const QWidget *calendar = button;
        while (calendar && !qobject_cast<const QCalendarWidget *>(calendar))
            calendar = calendar->parentWidget();
        if (!calendar)
            texts << button->text();
    }
    for (const QMenu *menu : window->findChildren<QMenu *>()) {
        for (const QAction *action : menu->actions())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    for (QString &text : texts)
        text = text.remove(QLatin1Char('&')).trimmed();
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

void click_button(QWidget *in, const QString &text)
{
    for (QPushButton *button : in->findChildren<QPushButton *>()) {
        // As the user clicks: once the screen's first read has left the port free.
        if (button->text() == text && QTest::qWaitFor([button] { return button->isEnabled(); }, 20000))
            button->click();
    }
}

// Brings `which` in front of the main window of `f`, as the user does: a
// screen opened on a simulated meter, a dialog opened from its button; the
// window in front.
QWidget *bring_in_front(WindowFixture &f, const QString &which)
{
    RootApp *main = f.window.get();
    if (which == "main window")
        return main;
    if (which == "about window") {
        main->port_row->about_action->trigger();
        return main->findChild<AboutWindow *>();
    }
    if (which == "journal window")
        return f.open_journal();
    if (which == "comparison window")
        return new ConfigCompareWindow(ConfigComparison{}, main);
    if (which == "restore window")
        return new ConfigCompareWindow(ConfigComparison{}, RestorePlan{}, main);
    const sim::DeviceKind kind = which.startsWith("vortex")    ? sim::DeviceKind::Vortex
                                 : which.startsWith("generic") ? sim::DeviceKind::Generic
                                                               : sim::DeviceKind::Electromag;
    f.plug("COM1", kind);
    f.open_screen("COM1", !which.contains("user"));
    if (!main->current_frame)
        return nullptr;
    if (which.endsWith("screen"))
        return main;
    if (which == "loop test dialog") {
        click_button(main->current_frame, QStringLiteral("Проверка токовой петли"));
        return main->findChild<LoopTestDialog *>();
    }
    click_button(main->current_frame, QStringLiteral("Подстройка тока 4–20 мА"));
    return main->findChild<TrimDialog *>();
}

// Every window of the program, with its page of the guide.
void add_windows()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("page");
    QTest::newRow("main window") << "main window" << "main_window.html";
    QTest::newRow("electromagnetic user screen") << "electromag user screen" << "electromag_user.html";
    QTest::newRow("electromagnetic service screen") << "electromag service screen" << "electromag_service.html";
    QTest::newRow("vortex user screen") << "vortex user screen" << "vortex_user.html";
    QTest::newRow("vortex service screen") << "vortex service screen" << "vortex_service.html";
    QTest::newRow("generic user screen") << "generic user screen" << "generic.html";
    QTest::newRow("generic service screen") << "generic service screen" << "generic.html";
    QTest::newRow("loop test") << "loop test dialog" << "loop_test.html";
    QTest::newRow("current trim") << "trim dialog" << "current_trim.html";
    QTest::newRow("comparison") << "comparison window" << "configuration.html";
    QTest::newRow("restore") << "restore window" << "configuration.html";
    QTest::newRow("journal of changes") << "journal window" << "journal.html";
    QTest::newRow("about") << "about window" << "main_window.html";
}

} // namespace

class TestUserGuide : public QObject {
    Q_OBJECT
private slots:
    void every_option_is_told_data();
    void every_option_is_told();
    void every_button_is_told_data();
    void every_button_is_told();
    void every_picture_and_page_named_is_there();
    void every_page_is_made_and_reachable();
    void f1_opens_the_page_of_the_window_in_front_data();
    void f1_opens_the_page_of_the_window_in_front();
    void the_menu_opens_the_page_of_the_shown_screen();
    void a_guide_that_cannot_open_is_said_data();
    void a_guide_that_cannot_open_is_said();
};

void TestUserGuide::every_option_is_told_data()
{
    QTest::addColumn<QString>("help");
    QTest::newRow("tarvolen --help") << help_text();
    for (const HeadlessCommand &command : headless_commands())
        QTest::newRow(qPrintable(QStringLiteral("--%1 --help").arg(command.chosen_by.first().name)))
            << help_text(&command);
    QProcess simulator;
    simulator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvolen-sim"), {"--help"});
    simulator.waitForFinished(10000);
    QTest::newRow("tarvolen-sim --help") << QString::fromUtf8(simulator.readAllStandardOutput());
}

void TestUserGuide::every_option_is_told()
{
    QFETCH(QString, help);
    const QStringList options = options_in(help);
    QVERIFY2(options.contains("--help"), qPrintable(help));
    const QStringList untold = untold_options(options, whole_guide());
    QVERIFY2(untold.isEmpty(), qPrintable("the guide never names " + untold.join(", ")));
}

void TestUserGuide::every_button_is_told_data()
{
    add_windows();
}

void TestUserGuide::every_button_is_told()
{
    QFETCH(QString, which);
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    QWidget *front = bring_in_front(f, which);
    QVERIFY(front);
    const QStringList texts = button_texts(front);
    QVERIFY2(!texts.isEmpty(), qPrintable(which));
    const QString guide = whole_guide();
    QStringList untold;
    for (const QString &text : texts) {
        if (!guide.contains(text))
            untold << QStringLiteral("«%1»").arg(text);
    }
    QVERIFY2(untold.isEmpty(), qPrintable("the guide never names " + untold.join(", ")));
}

// Pictures and links between pages, as written and as made into HTML.
void TestUserGuide::every_picture_and_page_named_is_there()
{
    const QMap<QString, QString> pages = guide_pages();
    QStringList missing;
    for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
        for (const QString &picture : captures(page.value(), QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"))) {
            if (!QFileInfo::exists(GUIDE_SOURCE.filePath(picture)))
                missing << page.key() + ": " + picture;
        }
        for (const QString &link : captures(page.value(), QStringLiteral("\\]\\(([^)#:]+\\.md)(#[^)]*)?\\)"))) {
            if (!pages.contains(link))
                missing << page.key() + ": " + link;
        }
    }
    const QDir built = QFileInfo(guide_page_path()).dir();
    for (const QFileInfo &html : built.entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(html.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString &named : captures(text, QStringLiteral("(?:src|href)=\"([^\":#]+)(#[^\"]*)?\""))) {
            if (!QFileInfo::exists(built.filePath(named)))
                missing << html.fileName() + ": " + named;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable("named but not there: " + missing.join(", ")));
}

// Each page is made into HTML and can be reached from the contents.
void TestUserGuide::every_page_is_made_and_reachable()
{
    const QMap<QString, QString> pages = guide_pages();
    QVERIFY(pages.contains("index.md"));
    const QString contents = pages.value("index.md");
    for (const QString &page : pages.keys()) {
        const QString name = QFileInfo(page).completeBaseName();
        QVERIFY2(QFileInfo::exists(guide_page_path(name)), qPrintable(page + " is not made into HTML"));
        if (page != "index.md")
            QVERIFY2(contents.contains("(" + page + ")"), qPrintable(page + " is not in the contents"));
    }
}

void TestUserGuide::f1_opens_the_page_of_the_window_in_front_data()
{
    add_windows();
}

// F1 in an entry of the window in front, or on the window itself when it
// has none: a modal dialog does not keep the key from the guide.
void TestUserGuide::f1_opens_the_page_of_the_window_in_front()
{
    QFETCH(QString, which);
    QFETCH(QString, page);
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    QWidget *front = bring_in_front(f, which);
    QVERIFY(front);
    QLineEdit *entry = front->findChild<QLineEdit *>();
    QTest::keyClick(entry ? static_cast<QWidget *>(entry) : front, Qt::Key_F1);
    QCOMPARE(f.guide_pages.size(), 1);
    const QUrl opened = f.guide_pages.first();
    QCOMPARE(opened.fileName(), page);
    QVERIFY2(QFileInfo::exists(opened.toLocalFile()), qPrintable(opened.toString()));
    QVERIFY(!f.window->prelog->shown());
}

// «?» → «Руководство»: the main window's page, then the shown screen's;
// a page no browser shows is said in the connection log.
void TestUserGuide::the_menu_opens_the_page_of_the_shown_screen()
{
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    f.window->port_row->guide_action->trigger();
    QWidget *front = bring_in_front(f, "vortex service screen");
    QVERIFY(front);
    f.window->port_row->guide_action->trigger();
    QCOMPARE(f.guide_pages.size(), 2);
    QCOMPARE(f.guide_pages[0].fileName(), QStringLiteral("main_window.html"));
    QCOMPARE(f.guide_pages[1].fileName(), QStringLiteral("vortex_service.html"));
    QVERIFY(!f.window->prelog->shown());

    f.guide_opens = false;
    f.window->port_row->guide_action->trigger();
    QVERIFY(f.window->prelog->shown());
    QVERIFY2(f.window->prelog->lines().last().startsWith("❌ Руководство не открыть"),
             qPrintable(f.window->prelog->lines().last()));
}

void TestUserGuide::a_guide_that_cannot_open_is_said_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("said");
    QTest::newRow("no browser") << "index" << false << "❌ Руководство не открыть: нет программы для просмотра HTML";
    QTest::newRow("no such page") << "no_such_page" << true << "❌ Руководство не найдено: нет файла";
}

void TestUserGuide::a_guide_that_cannot_open_is_said()
{
    QFETCH(QString, page);
    QFETCH(bool, browser);
    QFETCH(QString, said);
    QList<QUrl> asked;
    const std::optional<QString> line = open_guide_page(
        [&](const QUrl &url) {
            asked << url;
            return browser;
        },
        page);
    QVERIFY(line);
    QVERIFY2(line->startsWith(said), qPrintable(*line));
    QVERIFY2(line->contains(QDir::toNativeSeparators(guide_page_path(page))), qPrintable(*line));
    QCOMPARE(asked.size(), browser ? 0 : 1);
}

QTEST_MAIN(TestUserGuide)
#include "test_user_guide.moc"
