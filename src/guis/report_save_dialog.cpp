#include "guis/report_save_dialog.h"

#include <QFileDialog>
#include <QPointer>

namespace {

const QString JSON_FILTER = QStringLiteral("JSON files (*.json)");

ReportSaveDialog save_dialog(QWidget *parent, const QString &suffix, const QString &filter)
{
    QPointer<QWidget> owner(parent);
    return [owner, suffix, filter](const QString &proposed_name) -> std::optional<QString> {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.setNameFilters({filter, QStringLiteral("All files (*.*)")});
        dialog.selectFile(proposed_name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
}

} // namespace

ReportSaveDialog report_save_dialog(QWidget *parent)
{
    return save_dialog(parent, QStringLiteral("txt"), QStringLiteral("Text files (*.txt)"));
}

ReportSaveDialog csv_save_dialog(QWidget *parent)
{
    return save_dialog(parent, QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)"));
}

ReportSaveDialog json_save_dialog(QWidget *parent)
{
    return save_dialog(parent, QStringLiteral("json"), JSON_FILTER);
}

FileOpenDialog json_open_dialog(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner]() -> std::optional<QString> {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({JSON_FILTER, QStringLiteral("All files (*.*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
}
