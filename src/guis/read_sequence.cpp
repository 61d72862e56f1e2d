#include "guis/read_sequence.h"

#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "hart/port_session.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

constexpr int first_step_delay_ms = 100;
constexpr int next_step_delay_ms = 50;
const char *const running_property = "read_sequence_running";

// The sequence lives as long as its timer, a child of the screen: a screen
// destroyed between two steps takes the rest of its sequence, and the
// operation on its port, with it.
struct Sequence {
    QPointer<QWidget> screen;
    QPointer<LogPane> log;
    QList<ReadStep> steps;
    std::unique_ptr<PortSession::Operation> operation;
    QTimer *timer = nullptr;
    int next = 0;
};

void end_sequence(Sequence &sequence)
{
    if (sequence.screen)
        sequence.screen->setProperty(running_property, false);
    sequence.operation.reset();
    sequence.timer->deleteLater();
}

void run_step(Sequence &sequence)
{
    const int index = sequence.next;
    if (index >= sequence.steps.size() || sequence.log.isNull()) {
        end_sequence(sequence);
        return;
    }
    const auto cancelled = [&] {
        sequence.log->append_line(
            QStringLiteral("⚠️ Чтение прервано: прочитано блоков %1 из %2").arg(index).arg(sequence.steps.size()));
        sequence.log->scroll_to_end();
        end_sequence(sequence);
    };
    if (sequence.operation && sequence.operation->cancelled()) {
        cancelled();
        return;
    }
    const ReadStep &step = sequence.steps.at(index);
    if (sequence.operation)
        sequence.operation->step(index, step.label);
    QPointer<QTimer> alive = sequence.timer;
    try {
        BusyCursor busy;
        guarded_call(sequence.log, QStringLiteral("❌ %1").arg(step.label), step.read);
    } catch (const OperationCancelled &) {
        if (alive && !sequence.log.isNull())
            cancelled();
        return;
    }
    // The screen may have been closed while its block was read.
    if (!alive)
        return;
    if (sequence.log.isNull()) {
        end_sequence(sequence);
        return;
    }
    sequence.log->scroll_to_end();
    sequence.next = index + 1;
    sequence.timer->start(next_step_delay_ms);
}

} // namespace

void start_read_sequence(QWidget *screen, PortSession *session, LogPane *log, QList<ReadStep> steps)
{
    auto sequence = std::make_shared<Sequence>(Sequence{screen, log, std::move(steps), nullptr});
    if (session)
        sequence->operation = std::make_unique<PortSession::Operation>(
            *session, QStringLiteral("Чтение экрана"), int(sequence->steps.size()));
    sequence->timer = new QTimer(screen);
    sequence->timer->setSingleShot(true);
    // The connection holds the sequence; it goes with the timer.
    QObject::connect(sequence->timer, &QTimer::timeout, sequence->timer, [sequence] { run_step(*sequence); });
    screen->setProperty(running_property, true);
    sequence->timer->start(first_step_delay_ms);
}

bool read_sequence_running(const QWidget *screen)
{
    return screen && screen->property(running_property).toBool();
}
