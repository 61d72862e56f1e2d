#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// Waits until what the screens started on their meters has ended, as the
// user sees it: the wait cursor a handler shows while its job runs on the
// port is back to the arrow. Also what a job's end sets off (the read of
// the additional status once the port is free) is waited for. A test then
// reads the screen as the user would. Fails the test after 10 s.
inline void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QVERIFY2(QTest::qWaitFor([] { return !QApplication::overrideCursor(); }, 10000),
                 "a handler's job has not ended after 10 s");
    }
}
