// Two ports, each with a screen: the handlers' work runs on each port's own
// thread, so a slow port never holds up another's results, and closing one
// port returns at once while the other reads on.

#include "devices/electromag_device.h"
#include "guis/electromag_gui.h"
#include "guis/log_pane.h"
#include "guis/readings_block.h"
#include "guis/readings_table.h"
#include "hart/forwarding_link.h"
#include "settle.h"
#include "simulated_meter.h"
#include "slow_link.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

const QString READ_LINE = QStringLiteral("✅ Текущие показания успешно прочитаны");

// A user screen on a meter whose port answers each request `delay_ms` late.
struct SlowScreen {
    explicit SlowScreen(int delay_ms) : meter(sim::DeviceKind::Electromag)
    {
        link = std::make_shared<SlowLink>(meter.link, delay_ms);
        meter.use_port(link);
        screen = std::make_unique<ElectromagReaderFrame>(nullptr, meter.device);
    }
    QPushButton *read_button() const
    {
        for (QPushButton *button : screen->readings_block()->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("📥 Прочитать"))
                return button;
        return nullptr;
    }
    bool has_read() const { return screen->log()->toPlainText().contains(READ_LINE); }

    SimulatedMeter<ElectromagDevice> meter;
    std::shared_ptr<SlowLink> link;
    std::unique_ptr<ElectromagReaderFrame> screen;
};

} // namespace

class TestPortJobs : public QObject {
    Q_OBJECT
private slots:
    void a_slow_port_holds_up_no_other();
    void closing_a_port_returns_at_once_and_leaves_the_other_reading();
};

// Port A answers at 200 ms; port B's read, 2 s long, starts 50 ms after A's.
// A's results are shown while B's read still runs; the GUI thread sent nothing.
void TestPortJobs::a_slow_port_holds_up_no_other()
{
    SlowScreen a(200);
    SlowScreen b(2000);
    QStringList order;
    for (SlowScreen *s : {&a, &b})
        connect(s->screen->log(), &QPlainTextEdit::textChanged, s->screen.get(), [s, &a, &order] {
            if (s->has_read() && !order.contains(s == &a ? "A" : "B"))
                order << (s == &a ? "A" : "B");
        });
    a.read_button()->click();
    QTest::qWait(50);
    b.read_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(order.size() == 2, 10000);
    QCOMPARE(order, (QStringList{"A", "B"}));
    QVERIFY(!a.screen->readings_block()->table()->rows().isEmpty());
    QVERIFY(!b.screen->readings_block()->table()->rows().isEmpty());
    QCOMPARE(a.link->writes_on_gui_thread.load(), 0);
    QCOMPARE(b.link->writes_on_gui_thread.load(), 0);
}

// Port A is closed, its screen gone, while its read waits for a reply: the
// close returns before that reply has come, and the reply ends on A's thread
// unseen. Port B, reading meanwhile, shows its results as always.
void TestPortJobs::closing_a_port_returns_at_once_and_leaves_the_other_reading()
{
    SlowScreen b(600);
    auto a = std::make_unique<SlowScreen>(1500);   // its meter (and the driver's log) outlive the close
    b.read_button()->click();
    a->read_button()->click();
    QTRY_COMPARE(a->link->requests.load(), 1);   // A's request is out, its reply 1.5 s away
    const std::shared_ptr<SlowLink> a_link = a->link;
    a->screen.reset();
    a->meter.session->close();
    QCOMPARE(a_link->replies.load(), 0);   // close() did not wait for the reply
    QTRY_VERIFY_WITH_TIMEOUT(b.has_read(), 10000);
    QVERIFY(!b.screen->readings_block()->table()->rows().isEmpty());
    // A's transaction ended on its own thread; nothing more went out on A.
    QTRY_COMPARE_WITH_TIMEOUT(a_link->replies.load(), 1, 10000);
    QCOMPARE(a_link->requests.load(), 1);
    a.reset();
    settle();
}

QTEST_MAIN(TestPortJobs)
#include "test_port_jobs.moc"
