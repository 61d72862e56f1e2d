#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Asks where to save a full-read report, proposing a file name; gives the
// chosen path, or nothing when the user cancelled.
using ReportSaveDialog = std::function<std::optional<QString>(const QString &proposed_name)>;

// The toolkit's modal save dialog over `parent`: «Текстовые файлы (*.txt)» or
// «Все файлы (*)», ".txt" added to a name typed without an extension; the toolkit
// asks before an existing file is replaced.
ReportSaveDialog report_save_dialog(QWidget *parent);

// The same dialog for a monitor's samples: «Файлы CSV (*.csv)» or all files,
// ".csv" added to a name typed without an extension.
ReportSaveDialog csv_save_dialog(QWidget *parent);

// The same dialog for a configuration file: «Файлы JSON (*.json)» or all files,
// ".json" added to a name typed without an extension.
ReportSaveDialog json_save_dialog(QWidget *parent);

// Asks which file to open; gives its path, or nothing when the user cancelled.
using FileOpenDialog = std::function<std::optional<QString>()>;

// The toolkit's modal open dialog over `parent` for an existing configuration
// file: «Файлы JSON (*.json)» or all files.
FileOpenDialog json_open_dialog(QWidget *parent);
