#include "utils/program_version.h"

#include <QtGlobal>

QString program_version()
{
    return QStringLiteral(TARVOLEN_VERSION);
}

QString version_text()
{
    return QStringLiteral("%1 (Qt %2)").arg(program_version(), QString::fromLatin1(qVersion()));
}
