#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

// The text of a file written by hand under tests/data/.
inline QString expected_text(const QString &name)
{
    QFile file(QStringLiteral(TARVOLEN_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}
