#pragma once

#include <QApplication>
#include <memory>

// The application object of the main window. Without a display to show it on
// (no graphical session, or Qt's platform plugin cannot start) Qt would print
// its diagnostics and abort; instead the program says so in one line on
// standard error, names the full read that needs no window, and ends with
// EXIT_FAILED. Qt's messages while the application starts are held back and
// printed only when it did start.
std::unique_ptr<QApplication> open_window_application(int &argc, char **argv);
