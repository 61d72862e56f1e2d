#include "config/config_file_name.h"

#include "config/meter_config.h"

QString config_file_name(DriverClass family, const QString &tag, quint32 device_id, const QDateTime &at)
{
    QString who;
    for (const QChar c : tag.trimmed())
        who += c.isLetterOrNumber() || c == QLatin1Char('-') ? c : QLatin1Char('_');
    if (who.isEmpty())
        who = device_id_text(device_id);
    return QStringLiteral("%1_%2_%3.json")
        .arg(family_key(family), who, at.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}
