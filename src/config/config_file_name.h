#pragma once

#include "devices/device_map.h"

#include <QDateTime>
#include <QString>

// The name proposed for a meter's configuration file at `at`:
// "{family}_{tag or device id}_{yyyyMMdd_HHmmss}.json". The tag, trimmed,
// names the meter when it has one, each character but letters, digits and
// "-" replaced by "_"; without one the device id (six hexadecimal digits)
// does.
QString config_file_name(DriverClass family, const QString &tag, quint32 device_id, const QDateTime &at);
