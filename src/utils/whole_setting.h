#pragma once

#include <QString>

class QSettings;

// The bounds a whole-number setting is taken within, and the unit said after
// the number in the warning (" мс", " мин"; may be empty).
struct SettingBounds {
    int lowest;
    int highest;
    const char *unit;
};

// The whole number under `key`; the default when it is absent, and when it is
// not a whole number within `bounds` the default with a warning line.
int whole_setting(const QSettings &settings, const QString &key, const SettingBounds &bounds, int default_value);
