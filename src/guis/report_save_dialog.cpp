#include "guis/report_save_dialog.h"

#include <QFileDialog>
#include <QPointer>

ReportSaveDialog report_save_dialog(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString &proposed_name) -> std::optional<QString> {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
        dialog.selectFile(proposed_name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
}
