#pragma once

#include <QApplication>
#include <QCursor>
#include <QWidget>

// The wait cursor for the length of one blocking operation on the GUI thread.
// Every exchange with the instrument blocks the window; the cursor says so.
// The windows are repainted first, so what the user just did shows before the
// wait begins; no events are processed, so nothing else runs in between.
// Guards nest: the cursor comes back when the outermost ends.
class BusyCursor {
public:
    BusyCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->repaint();
        }
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
