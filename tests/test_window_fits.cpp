// The window on a laptop's screen: every screen, with its chart running and
// the connection log shown, fits 1280×720; the blocks scroll, the log panes
// stay in sight, no drop-down cuts its text; the place of the splitter
// between the blocks and the log is kept for the next screen; the journal's
// window fits it too.
#include "guis/journal_window.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "guis/trend_chart.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollArea>
#include <QSettings>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

using sim::DeviceKind;
Q_DECLARE_METATYPE(sim::DeviceKind)

namespace {

// 1280×720 less a title bar and a task bar.
const QSize LAPTOP(1280, 720 - 70);

// The width a drop-down needs to show its current text whole.
int width_for_text(const QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize text(box->fontMetrics().boundingRect(box->currentText()).width(), box->fontMetrics().height());
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width();
}

// Whether `widget` lies whole inside `area`, both in `window`'s coordinates.
bool inside(const QWidget *widget, const QWidget *area, const QWidget *window)
{
    const QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QRect room(area->mapTo(window, QPoint(0, 0)), area->size());
    return room.contains(shown);
}

} // namespace

class TestWindowFits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void every_screen_fits_a_laptop_data();
    void every_screen_fits_a_laptop();
    void splitter_place_is_kept();
    void journal_window_fits_a_laptop();
};

void TestWindowFits::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    QCoreApplication::setApplicationName(QStringLiteral("tarvolen-test-window-fits"));
    QSettings().clear();
}

void TestWindowFits::every_screen_fits_a_laptop_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<bool>("service");
    QTest::newRow("electromag, user") << DeviceKind::Electromag << false;
    QTest::newRow("electromag, service") << DeviceKind::Electromag << true;
    QTest::newRow("vortex, user") << DeviceKind::Vortex << false;
    QTest::newRow("vortex, service") << DeviceKind::Vortex << true;
}

void TestWindowFits::every_screen_fits_a_laptop()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, service);
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    f.plug("COM1", kind);
    f.window->show();
    f.open_screen("COM1", service);
    ReaderFrame *screen = f.window->current_frame;
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(!read_sequence_running(screen), 20000);
    auto *panel = screen->findChild<MonitorPanel *>();
    QVERIFY(panel);
    panel->toggle_button()->click();
    QVERIFY(panel->running());
    QVERIFY(panel->chart()->isVisibleTo(f.window.get()));
    f.connect_to("COM1");   // the same meter again: the connection log shows
    QVERIFY(f.window->prelog->shown());

    QVERIFY2(f.window->minimumSizeHint().height() <= LAPTOP.height(),
             qPrintable(QString::number(f.window->minimumSizeHint().height())));
    f.window->resize(LAPTOP);
    settle();
    QCOMPARE(f.window->size(), LAPTOP);

    // Both logs in sight, a few lines high at least.
    for (QWidget *log : {static_cast<QWidget *>(screen->log()), static_cast<QWidget *>(f.window->prelog->text)}) {
        QVERIFY(log->isVisibleTo(f.window.get()));
        QVERIFY(inside(log, f.window.get(), f.window.get()));
        QVERIFY(log->height() >= 3 * log->fontMetrics().lineSpacing());
    }
    // The blocks are not squeezed: they scroll, the chart keeps its height.
    QScrollArea *area = screen->blocks_area();
    QVERIFY(area->widget()->height() >= area->widget()->sizeHint().height());
    QVERIFY(panel->chart()->height() >= panel->chart()->minimumHeight());
    // Every button of the blocks is reached by scrolling.
    for (QAbstractButton *button : area->widget()->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(area->widget()))
            continue;
        area->ensureWidgetVisible(button, 0, 0);
        settle();
        QVERIFY2(inside(button, area->viewport(), f.window.get()), qPrintable(button->text()));
    }
    // No drop-down of the window cuts its text.
    for (QComboBox *box : f.window->findChildren<QComboBox *>()) {
        if (box->isVisibleTo(f.window.get()))
            QVERIFY2(box->width() >= width_for_text(box), qPrintable(box->currentText()));
    }

    panel->toggle_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->running(), 10000);
}

void TestWindowFits::splitter_place_is_kept()
{
    int log_height = 0;
    {
        WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
        f.plug("COM1", DeviceKind::Electromag);
        f.window->show();
        f.open_screen("COM1", false);
        QSplitter *splitter = f.window->current_frame->splitter();
        const QList<int> sizes = splitter->sizes();
        log_height = sizes.at(1) + 60;
        splitter->setSizes({sizes.at(0) - 60, log_height});
        // As when the user lets the handle go.
        emit splitter->splitterMoved(sizes.at(0) - 60, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!read_sequence_running(f.window->current_frame), 20000);
    }
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    f.plug("COM1", DeviceKind::Vortex);
    f.window->show();
    f.open_screen("COM1", false);
    settle();
    QCOMPARE(f.window->current_frame->splitter()->sizes().at(1), log_height);
    QTRY_VERIFY_WITH_TIMEOUT(!read_sequence_running(f.window->current_frame), 20000);
}

// Its filters, table and buttons in sight, no drop-down cutting its text.
void TestWindowFits::journal_window_fits_a_laptop()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    f.window->show();
    JournalWindow *journal = f.open_journal();
    QVERIFY(journal);
    const QSize least = journal->minimumSizeHint();
    QVERIFY2(least.width() <= LAPTOP.width() && least.height() <= LAPTOP.height(),
             qPrintable(QStringLiteral("%1×%2").arg(least.width()).arg(least.height())));
    journal->resize(LAPTOP);
    settle();
    for (QWidget *widget : journal->findChildren<QWidget *>()) {
        if (widget->isVisibleTo(journal) && widget->parentWidget() == journal)
            QVERIFY2(inside(widget, journal, journal), widget->metaObject()->className());
    }
    QVERIFY(journal->table()->height() >= 5 * journal->table()->verticalHeader()->defaultSectionSize());
    QVERIFY(journal->meter_box()->width() >= width_for_text(journal->meter_box()));
}

QTEST_MAIN(TestWindowFits)
#include "test_window_fits.moc"
