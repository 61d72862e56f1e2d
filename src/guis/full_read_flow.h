#pragma once

#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/report_save_dialog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LogPane;

// The lines of a meter's full read, which differ between the families.
struct FullReadLines {
    QString file_prefix;                                              // "{prefix}_{stamp}.txt"
    std::function<QString(const QString &error)> read_failed;         // the full read raised
    std::function<QString(const QString &error)> save_failed;         // the report was not saved
    std::function<QStringList(const QString &path, const QStringList &errors)> saved;
};

// After the full read: asks where to save, proposing "{prefix}_{stamp}.txt"
// in local time; a cancel ends it without a line. The report (`report_text`)
// is written atomically; a failure, also a raise building it, is written with
// `save_failed`, a saved report with `saved`.
void save_full_read_report(LogPane *log, const ReportSaveDialog &ask_path, const FullReadLines &lines,
                           const QStringList &errors, const std::function<QString()> &report_text);

// A service screen's "Прочитать всё и сохранить": the full read (`read`), then
// `fill` puts it into the screen, both under the wait cursor; a raise of the
// read is written with `read_failed` and leaves the screen untouched and
// nothing saved. Then the report is saved as above. `Result` carries `errors`.
template <typename Result>
void read_fill_save(LogPane *log, const ReportSaveDialog &ask_path, const FullReadLines &lines,
                    const std::function<Result()> &read, const std::function<void(const Result &)> &fill,
                    const std::function<QString(const Result &)> &report_text)
{
    std::optional<Result> result;
    {
        BusyCursor busy;
        if (!guarded_call(log, lines.read_failed, [&] { result = read(); }))
            return;
        fill(*result);
    }
    save_full_read_report(log, ask_path, lines, result->errors, [&] { return report_text(*result); });
}
