#include "guis/read_sequence.h"

#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "hart/port_session.h"
#include "utils/handler_scope.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

constexpr int first_step_delay_ms = 100;
constexpr int next_step_delay_ms = 50;
const char *const running_property = "read_sequence_running";

// The sequence lives as long as its timer, a child of the screen, and the
// job that waits for a step's end: a screen destroyed between two steps
// takes the rest of its sequence, and the operation on its port, with it.
struct Sequence {
    QPointer<QWidget> screen;
    QPointer<LogPane> log;
    QList<ReadStep> steps;
    PortSession *session = nullptr;   // kept open by the operation
    std::unique_ptr<PortSession::Operation> operation;
    QPointer<QTimer> timer;
    int next = 0;
};

void end_sequence(Sequence &sequence)
{
    if (sequence.screen)
        sequence.screen->setProperty(running_property, false);
    sequence.operation.reset();
    if (sequence.timer)
        sequence.timer->deleteLater();
}

void say_cancelled(Sequence &sequence, int read)
{
    if (sequence.log)
        sequence.log->append_line(
            QStringLiteral("⚠️ Чтение прервано: прочитано блоков %1 из %2").arg(read).arg(sequence.steps.size()));
    end_sequence(sequence);
}

// Step `index` has ended: the next one follows.
void step_ended(Sequence &sequence, int index)
{
    if (!sequence.timer)
        return;
    if (sequence.log.isNull()) {
        end_sequence(sequence);
        return;
    }
    sequence.log->scroll_to_end();
    sequence.next = index + 1;
    sequence.timer->start(next_step_delay_ms);
}

void run_step(const std::shared_ptr<Sequence> &sequence)
{
    const int index = sequence->next;
    if (index >= sequence->steps.size() || sequence->log.isNull()) {
        end_sequence(*sequence);
        return;
    }
    if (sequence->operation && sequence->operation->cancelled()) {
        say_cancelled(*sequence, index);
        return;
    }
    const ReadStep &step = sequence->steps.at(index);
    if (sequence->operation)
        sequence->operation->step(index, step.label);
    PortSession *session = sequence->session;
    const int refused_before = session ? session->refused_transactions() : 0;
    try {
        const HandlerScope handler;
        guarded_call(sequence->log.data(), QStringLiteral("❌ %1").arg(step.label), step.read);
    } catch (const OperationCancelled &) {
        say_cancelled(*sequence, index);
        return;
    }
    if (!session) {
        step_ended(*sequence, index);
        return;
    }
    // The block's read is a job on the port: the next step waits for it to
    // end, as this empty job comes after it.
    session->job([] {}, [sequence, index, refused_before](std::exception_ptr) {
        if (sequence->session->refused_transactions() != refused_before)
            say_cancelled(*sequence, index);
        else
            step_ended(*sequence, index);
    });
}

} // namespace

void start_read_sequence(QWidget *screen, PortSession *session, LogPane *log, QList<ReadStep> steps)
{
    auto sequence = std::make_shared<Sequence>(Sequence{screen, log, std::move(steps), session, nullptr, nullptr, 0});
    if (session)
        sequence->operation = std::make_unique<PortSession::Operation>(
            *session, QStringLiteral("Чтение экрана"), int(sequence->steps.size()));
    auto *timer = new QTimer(screen);
    sequence->timer = timer;
    timer->setSingleShot(true);
    // The connection holds the sequence; it goes with the timer.
    QObject::connect(timer, &QTimer::timeout, timer, [sequence] { run_step(sequence); });
    screen->setProperty(running_property, true);
    timer->start(first_step_delay_ms);
}

bool read_sequence_running(const QWidget *screen)
{
    return screen && screen->property(running_property).toBool();
}
