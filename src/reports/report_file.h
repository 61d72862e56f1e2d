#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What both full-read reports share: the proposed file name and the writing.

// "{prefix}_{yyyyMMdd}_{HHmmss}.txt" for the given local date and time.
QString report_file_name(const QString &prefix, const QDateTime &local_time);

// The line end of text files on this platform: CR LF on Windows, LF elsewhere.
QByteArray platform_line_end();

// The report text (lines ending with "\n") as file content: UTF-8 without a
// byte-order mark, every "\n" replaced by `line_end`.
QByteArray report_file_bytes(const QString &text, const QByteArray &line_end = platform_line_end());

struct ReportSave {
    bool saved = false;
    QString error;   // why it was not saved
};

// Why no report could be saved at `path`, asked before anything is read: its
// folder does not exist or takes no new file, or the path is a folder. Empty
// when nothing stands in the way.
QString report_path_problem(const QString &path);

// Writes the report atomically, creating or replacing the file: a failed save
// leaves no partial file and whatever stood at the path before.
ReportSave save_report(const QString &path, const QString &text);

// Writes the bytes as they are, atomically in the same way.
ReportSave save_file(const QString &path, const QByteArray &bytes);
