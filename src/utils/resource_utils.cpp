#include "utils/resource_utils.h"

#include <QCoreApplication>
#include <QDir>

QString resource_path(const QString &relative)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}
