#include "utils/whole_setting.h"

#include "utils/console.h"

#include <QSettings>

int whole_setting(const QSettings &settings, const QString &key, const SettingBounds &bounds, int default_value)
{
    if (!settings.contains(key))
        return default_value;
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    if (ok && value >= bounds.lowest && value <= bounds.highest)
        return value;
    const QString unit = QString::fromUtf8(bounds.unit);
    console_print(QStringLiteral("[WARNING] Настройка %1 = «%2» не принята (нужно целое число%3 от %4 до %5); "
                                 "действует %6%3")
                      .arg(key, settings.value(key).toString(), unit)
                      .arg(bounds.lowest)
                      .arg(bounds.highest)
                      .arg(default_value));
    return default_value;
}
