#include "app/window_journal.h"

#include "devices/device_map.h"
#include "guis/log_pane.h"
#include "utils/console.h"
#include "utils/main_thread.h"

std::shared_ptr<JournalContext> window_journal(std::shared_ptr<WriteJournal> journal, const QString &port,
                                               const Detection &detection, std::function<LogPane *()> shown_log,
                                               std::function<void(const QString &)> connection_log)
{
    auto context = journal_context(std::move(journal), QString(), port, detection.driver_class, detection.identity);
    // Told on the port's thread when a record cannot be written.
    context->warn = [shown_log = std::move(shown_log), connection_log = std::move(connection_log)](const QString &line) {
        on_main_thread([shown_log, connection_log, line] {
            console_print(line);
            if (LogPane *log = shown_log())
                log->append_line(line);
            else
                connection_log(line);
        });
    };
    return context;
}

QList<JournalMeterChoice> journal_meter_choices(const std::deque<DeviceEntry> &devices)
{
    QList<JournalMeterChoice> choices;
    for (const DeviceEntry &entry : devices)
        choices << JournalMeterChoice{entry.name, device_id_text(entry.info.serial_number)};
    return choices;
}
