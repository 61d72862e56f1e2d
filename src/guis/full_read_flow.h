#pragma once

#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "guis/report_save_dialog.h"
#include "guis/screen_sink.h"

#include "devices/base_device.h"
#include "devices/fault_watch.h"
#include "hart/port_session.h"
#include "reports/report_heading.h"

#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The lines of a meter's full read, which differ between the families.
struct FullReadLines {
    QString file_prefix;                                              // "{prefix}_{stamp}.txt"
    std::function<QString(const QString &error)> read_failed;         // the full read raised
    std::function<QString(const QString &error)> save_failed;         // the report was not saved
    std::function<QStringList(const QString &path, const QStringList &errors)> saved;
};

// The lines of a service screen that lists the read's errors under its
// result: «✅ Данные сохранены в {path}», or «⚠️ Данные сохранены в {path}
// (были ошибки чтения)» and «   • {error}» for each; reports named
// "{prefix}_{stamp}.txt".
FullReadLines listed_errors_lines(const QString &file_prefix);

// After the full read: asks where to save, proposing "{prefix}_{stamp}.txt"
// in local time; a cancel ends it without a line. The report (`report_text`)
// is written atomically; a failure, also a raise building it, is written with
// `save_failed`, a saved report with `saved`.
void save_full_read_report(LogPane *log, const ReportSaveDialog &ask_path, const FullReadLines &lines,
                           const QStringList &errors, const std::function<QString()> &report_text);

// A service screen's "Прочитать всё и сохранить": the full read (`read`, of
// `steps` steps) as one job on the meter's port and one operation there, its
// progress the read's steps; then `fill` puts it into the screen; a raise of
// the read is written with `read_failed` and leaves the screen untouched and
// nothing saved, a cancel says "⚠️ Полное чтение прервано: ничего не
// сохранено". Then the report is saved as above, after its heading
// (report_with_heading). `Result` carries `errors`. `read` runs on the port's
// thread: it holds the driver, never the screen; `fill` and `report_text` run
// on the GUI thread while the screen's log lives.
template <typename Result>
void read_fill_save(LogPane *log, BaseDevice &device, int steps, ReportSaveDialog ask_path, FullReadLines lines,
                    std::function<Result()> read, std::function<void(const Result &)> fill,
                    std::function<QString(const Result &)> report_text)
{
    struct Read {
        std::optional<Result> result;
        ReportHeading heading;
    };
    auto state = std::make_shared<Read>();
    std::shared_ptr<PortSession::Operation> operation;
    if (PortSession *session = session_of(device.serial.get()))
        operation = std::make_shared<PortSession::Operation>(*session, QStringLiteral("Полное чтение"), steps);
    const ScreenSink sink(log);
    // Made before `lines` moves into the end below.
    auto work = [&device, read = std::move(read), operation, state, sink, read_failed = lines.read_failed] {
        const FaultWatch watch(device);
        int done = 0;
        if (operation)
            device.on_step = [&operation, &done](const QString &label) { operation->step(done++, label); };
        const auto forget_steps = qScopeGuard([&device] { device.on_step = nullptr; });
        guarded_call(sink, read_failed, [&] { state->result = read(); });
        if (state->result)
            state->heading = heading_of_read(device, watch);
    };
    start_job(log, device, std::move(work),
              [log, state, ask_path = std::move(ask_path), lines = std::move(lines), fill = std::move(fill),
               report_text = std::move(report_text)](std::exception_ptr error) {
                  // Only a cancel (or the port closed under it) gets past the read's guard.
                  if (error) {
                      log->append_line(QStringLiteral("⚠️ Полное чтение прервано: ничего не сохранено"));
                      return;
                  }
                  if (!state->result)
                      return;
                  const Result &result = *state->result;
                  fill(result);
                  save_full_read_report(log, ask_path, lines, result.errors,
                                        [&] { return report_with_heading(report_text(result), state->heading); });
              });
}
