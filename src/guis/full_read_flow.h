#pragma once

#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/report_save_dialog.h"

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

// The full read of `device` (`read`) as one operation on its port's session,
// its progress the read's `steps`: nothing when the user cancelled it, which
// is said in the log ("⚠️ Полное чтение прервано: ничего не сохранено").
template <typename Result>
std::optional<Result> cancellable_full_read(BaseDevice &device, int steps, LogPane *log,
                                            const std::function<Result()> &read)
{
    PortSession *session = session_of(device.serial.get());
    std::optional<PortSession::Operation> operation;
    int done = 0;
    if (session) {
        operation.emplace(*session, QStringLiteral("Полное чтение"), steps);
        device.on_step = [&operation, &done](const QString &label) { operation->step(done++, label); };
    }
    const auto forget_steps = qScopeGuard([&device] { device.on_step = nullptr; });
    try {
        return read();
    } catch (const OperationCancelled &) {
        log->append_line(QStringLiteral("⚠️ Полное чтение прервано: ничего не сохранено"));
        log->scroll_to_end();
        return std::nullopt;
    }
}

// A service screen's "Прочитать всё и сохранить": the full read (`read`, of
// `steps` steps, cancellable as above), then `fill` puts it into the screen;
// a raise of the read is written with `read_failed` and leaves the screen
// untouched and nothing saved. Then the report is saved as above, after its
// heading (report_with_heading). `Result` carries `errors`.
template <typename Result>
void read_fill_save(LogPane *log, BaseDevice &device, int steps, const ReportSaveDialog &ask_path,
                    const FullReadLines &lines, const std::function<Result()> &read,
                    const std::function<void(const Result &)> &fill,
                    const std::function<QString(const Result &)> &report_text)
{
    std::optional<Result> result;
    ReportHeading heading;
    {
        BusyCursor busy;
        const FaultWatch watch(device);
        bool cancelled = false;
        const bool read_through = guarded_call(log, lines.read_failed, [&] {
            result = cancellable_full_read<Result>(device, steps, log, read);
            cancelled = !result;
        });
        if (!read_through || cancelled)
            return;
        fill(*result);
        heading = heading_of_read(device, watch);
    }
    save_full_read_report(log, ask_path, lines, result->errors,
                          [&] { return report_with_heading(report_text(*result), heading); });
}
