#include "guis/report_save_dialog.h"

#include <QFileDialog>
#include <QPointer>

namespace {

// The dialogs' file types: the type itself, then every file.
QStringList name_filters(const QString &type_filter)
{
    return {type_filter, QStringLiteral("Все файлы (*)")};
}

const QString JSON_FILTER = QStringLiteral("Файлы JSON (*.json)");

ReportSaveDialog save_dialog(QWidget *parent, const QString &suffix, const QString &filter)
{
    QPointer<QWidget> owner(parent);
    return [owner, suffix, filter](const QString &proposed_name) -> std::optional<QString> {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.setNameFilters(name_filters(filter));
        dialog.selectFile(proposed_name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
}

} // namespace

ReportSaveDialog report_save_dialog(QWidget *parent)
{
    return save_dialog(parent, QStringLiteral("txt"), QStringLiteral("Текстовые файлы (*.txt)"));
}

ReportSaveDialog csv_save_dialog(QWidget *parent)
{
    return save_dialog(parent, QStringLiteral("csv"), QStringLiteral("Файлы CSV (*.csv)"));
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
        dialog.setNameFilters(name_filters(JSON_FILTER));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
}
