#include "utils/engineer_name.h"

#include <QSettings>

namespace {

const QString ENGINEER_KEY = QStringLiteral("engineer/name");

} // namespace

QString engineer_name()
{
    return QSettings().value(ENGINEER_KEY).toString().trimmed();
}

void remember_engineer_name(const QString &name)
{
    QSettings settings;
    if (name.trimmed().isEmpty())
        settings.remove(ENGINEER_KEY);
    else
        settings.setValue(ENGINEER_KEY, name.trimmed());
}
