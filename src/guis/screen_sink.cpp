#include "guis/screen_sink.h"

#include "guis/log_pane.h"
#include "utils/main_thread.h"

ScreenSink::ScreenSink(LogPane *log, QObject *block) : log_(log), block_(block), block_given_(block != nullptr)
{
    // A sink is made by a handler on the GUI thread and handed to its job;
    // one made from a bare log pane on the port's thread would race the
    // pane's deletion.
    if (!on_main_thread_now())
        qFatal("ScreenSink made off the GUI thread");
}

void ScreenSink::say(const QString &line) const
{
    on_main_thread([log = log_, line] {
        if (log)
            log->append_line(line);
    });
}

void ScreenSink::show(std::function<void()> change) const
{
    on_main_thread([log = log_, block = block_, given = block_given_, change = std::move(change)] {
        if (given ? !block.isNull() : !log.isNull())
            change();
    });
}
