#include "utils/dash.h"

QString dash()
{
    return QStringLiteral("—");
}

QString or_dash(const QString &text)
{
    return text.isEmpty() ? dash() : text;
}

bool blank_or_dash(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == dash();
}
