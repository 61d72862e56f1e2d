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

struct Sequence {
    QPointer<QWidget> screen;
    QPointer<LogPane> log;
    QList<ReadStep> steps;
    std::unique_ptr<PortSession::Operation> operation;
};

void end_sequence(const std::shared_ptr<Sequence> &sequence)
{
    if (sequence->screen)
        sequence->screen->setProperty(running_property, false);
    sequence->operation.reset();
}

void schedule_step(std::shared_ptr<Sequence> sequence, int index, int delay_ms)
{
    QTimer::singleShot(delay_ms, [sequence, index]() {
        if (index >= sequence->steps.size() || sequence->screen.isNull() || sequence->log.isNull()) {
            end_sequence(sequence);
            return;
        }
        const auto cancelled = [&] {
            sequence->log->append_line(QStringLiteral("⚠️ Чтение прервано: прочитано блоков %1 из %2")
                                           .arg(index)
                                           .arg(sequence->steps.size()));
            sequence->log->scroll_to_end();
            end_sequence(sequence);
        };
        if (sequence->operation && sequence->operation->cancelled()) {
            cancelled();
            return;
        }
        const ReadStep &step = sequence->steps.at(index);
        if (sequence->operation)
            sequence->operation->step(index, step.label);
        try {
            BusyCursor busy;
            guarded_call(sequence->log, QStringLiteral("❌ %1").arg(step.label), step.read);
        } catch (const OperationCancelled &) {
            if (!sequence->screen.isNull() && !sequence->log.isNull())
                cancelled();
            return;
        }
        if (sequence->screen.isNull() || sequence->log.isNull()) {
            end_sequence(sequence);
            return;
        }
        sequence->log->scroll_to_end();
        schedule_step(sequence, index + 1, next_step_delay_ms);
    });
}

} // namespace

void start_read_sequence(QWidget *screen, PortSession *session, LogPane *log, QList<ReadStep> steps)
{
    auto sequence = std::make_shared<Sequence>(Sequence{screen, log, std::move(steps), nullptr});
    if (session)
        sequence->operation = std::make_unique<PortSession::Operation>(
            *session, QStringLiteral("Чтение экрана"), int(sequence->steps.size()));
    screen->setProperty(running_property, true);
    schedule_step(sequence, 0, first_step_delay_ms);
}

bool read_sequence_running(const QWidget *screen)
{
    return screen && screen->property(running_property).toBool();
}
