#include "utils/error_text.h"

QString error_text(const std::exception &e)
{
    const QString text = QString::fromUtf8(e.what());
    return text.trimmed().isEmpty() ? QStringLiteral("причина не названа") : text;
}
