#include "app/program_icon.h"

#include "utils/resource_utils.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QWidget>

void set_program_icon(QWidget *window)
{
    const QString path = resource_path(QStringLiteral("icon.ico"));
    if (!QImageReader(path).canRead())
        return;
    const QIcon icon(path);
    QApplication::setWindowIcon(icon);
    window->setWindowIcon(icon);
}
