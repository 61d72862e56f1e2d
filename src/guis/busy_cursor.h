#pragma once

#include <QApplication>
#include <QCursor>

// The busy cursor (an arrow with a wait sign) for the length of a handler
// that talks to the instrument: the window still answers meanwhile, the port
// is busy. Guards nest: the cursor comes back when the outermost ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
