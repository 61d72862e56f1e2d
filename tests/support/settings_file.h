#pragma once

#include <QSettings>
#include <QTemporaryDir>

// The program's settings in a file of the test's own, with one key set (none
// when `value` is empty), as the user would have written it.
struct SettingsFile {
    explicit SettingsFile(const QString &key = {}, const QString &value = {})
    {
        if (!value.isEmpty())
            settings.setValue(key, value);
    }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("tarvolen.conf")), QSettings::IniFormat};
};
