#include "guis/read_sequence.h"

#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"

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
};

void schedule_step(std::shared_ptr<Sequence> sequence, int index, int delay_ms)
{
    QTimer::singleShot(delay_ms, [sequence, index]() {
        if (index >= sequence->steps.size() && sequence->screen)
            sequence->screen->setProperty(running_property, false);
        if (index >= sequence->steps.size() || sequence->screen.isNull() || sequence->log.isNull())
            return;
        const ReadStep &step = sequence->steps.at(index);
        {
            BusyCursor busy;
            guarded_call(sequence->log, QStringLiteral("❌ %1").arg(step.label), step.read);
        }
        if (sequence->screen.isNull() || sequence->log.isNull())
            return;
        sequence->log->scroll_to_end();
        schedule_step(sequence, index + 1, next_step_delay_ms);
    });
}

} // namespace

void start_read_sequence(QWidget *screen, LogPane *log, QList<ReadStep> steps)
{
    // Bring the window's layout and drawing up to date before the first wait.
    if (QWidget *window = screen->window()) {
        window->updateGeometry();
        window->repaint();
    }
    auto sequence = std::make_shared<Sequence>(Sequence{screen, log, std::move(steps)});
    screen->setProperty(running_property, true);
    schedule_step(sequence, 0, first_step_delay_ms);
}

bool read_sequence_running(const QWidget *screen)
{
    return screen && screen->property(running_property).toBool();
}
