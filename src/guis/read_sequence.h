#pragma once

#include <QList>
#include <QString>
#include <functional>

class LogPane;
class PortSession;
class QWidget;

// One step of a screen's read sequence: the block's title and its read.
struct ReadStep {
    QString label;
    std::function<void()> read;
};

// Reads a screen block by block on the event loop: the first step 100 ms from
// now, each next one 50 ms after the previous ended, so the window is drawn
// before the first exchange and each block shows its values as soon as it is
// read. A block's read that runs as a job on the port (port_job.h) has ended
// when its job has: the next step waits for it. A step that throws writes "❌ {label}: {e}" and the next still runs.
// The sequence ends silently when the screen has been destroyed.
// On a port session (`session`, else nothing) the sequence is one operation:
// its progress is block k of n, and a cancel ends it before the next
// transaction with "⚠️ Чтение прервано: прочитано блоков k из n".
void start_read_sequence(QWidget *screen, PortSession *session, LogPane *log, QList<ReadStep> steps);

// Whether a read sequence of the screen has steps still to run.
bool read_sequence_running(const QWidget *screen);
