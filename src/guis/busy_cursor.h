#pragma once

#include <QApplication>
#include <QCursor>

// The busy cursor (an arrow with a wait sign) for the length of a handler
// that talks to the instrument: the window still answers meanwhile, the port
// is busy. Guards nest: the cursor comes back when the outermost ends.
// Each outermost guard is a new handler (a button's action, a block of a
// screen's read sequence, a full read), numbered, so that what one handler
// heard and wrote is told from the one before (GUI thread only).
class BusyCursor {
public:
    BusyCursor()
    {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        if (depth_++ == 0)
            ++handler_;
    }
    ~BusyCursor()
    {
        --depth_;
        QApplication::restoreOverrideCursor();
    }

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // The number of the handler under way, from 1 on; 0 outside any.
    static quint64 handler() { return depth_ > 0 ? handler_ : 0; }

private:
    inline static int depth_ = 0;
    inline static quint64 handler_ = 0;
};
