// The window stays responsive while it talks to a meter at line pace: a timer
// on the GUI thread is never held up for more than 100 ms by connect, the
// screen's read sequence or the full read. It runs alone (see CMakeLists), so
// that other tests do not take the processor from it.
#include "gui_pauses.h"

#include <QTest>

class TestGuiPauses : public QObject {
    Q_OBJECT
private slots:
    void connect_and_full_read_keep_the_window_going_data();
    void connect_and_full_read_keep_the_window_going();
};

void TestGuiPauses::connect_and_full_read_keep_the_window_going_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("electromag") << "electromag";
    QTest::newRow("vortex") << "vortex";
}

void TestGuiPauses::connect_and_full_read_keep_the_window_going()
{
    QFETCH(QString, device);
    // An exchange on the GUI thread holds it for every run's whole wire time;
    // a machine busy elsewhere holds it now and then. So a pause counts when a
    // second run has one too.
    QStringList pauses;
    for (int run = 0; run < 2; ++run) {
        const GuiPauses measured = measure_gui_pauses(device);
        QVERIFY2(measured.completed, qPrintable(measured.failure));
        if (measured.longest_ms <= 100)
            break;
        pauses << QStringLiteral("%1 ms during %2").arg(measured.longest_ms, 0, 'f', 1).arg(measured.longest_during);
    }
#ifdef TARVOLEN_SANITIZED
    QSKIP("under the sanitizers the program runs several times slower: its pauses say nothing there");
#endif
    QVERIFY2(pauses.size() < 2, qPrintable(QStringLiteral("the GUI thread stood still for ") + pauses.join(", then ")));
}

QTEST_MAIN(TestGuiPauses)
#include "test_gui_pauses.moc"
