#include "utils/resource_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString resource_path(const QString &relative)
{
    return resource_path_in(QCoreApplication::applicationDirPath(), relative);
}

QString resource_path_in(const QString &program_dir, const QString &relative)
{
    const QDir program(program_dir);
    const QString beside = program.filePath(relative);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral("../share/tarvolen/") + relative));
    return QFileInfo::exists(installed) ? installed : beside;
}

QString guide_page_path(const QString &page)
{
    return resource_path(QStringLiteral("guide/%1.html").arg(page));
}
