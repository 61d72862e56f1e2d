#pragma once

#include <QString>

// How long the GUI thread stood still while the main window, on tarvolen-sim
// at line pace on a pseudo-terminal, connected to the meter, read its
// service screen block by block and made the full read. A timer on the GUI
// thread ticks every 10 ms; the longest gap between two ticks is kept, with
// what the window was doing then.
struct GuiPauses {
    bool completed = false;       // the meter found, its screen read, its report saved
    QString failure;              // else why not
    double longest_ms = 0;
    QString longest_during;       // "connect", "screen" or "full read"
};

// `device` is tarvolen-sim's "--device": "electromag" or "vortex". Needs a
// QApplication.
GuiPauses measure_gui_pauses(const QString &device);
