#pragma once

#include "devices/device_map.h"
#include "devices/device_records.h"
#include "devices/text_charset.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <variant>

// A meter's configuration: every value the program can write to it, as the
// configuration file keeps it and as the comparison and the restore take it.

// The groups of values, as the screens group them.
enum class ConfigGroup { Identity, Configuration, Calibration };

// "Идентификация", "Конфигурация", "Калибровка".
QString config_group_title(ConfigGroup group);
// Its name in the file: "identity", "configuration", "calibration".
QString config_group_key(ConfigGroup group);

// One value: a text, a finite number, a code of a table or a date (day, month
// and year as the meter sends them). A number carries its unit's code where
// the meter gives one.
struct ConfigValue {
    std::variant<QString, double, int, DayMonthYear> value;
    std::optional<int> unit_code;
};

// Whether the meter holds the same: texts and codes alike, numbers alike in
// single precision (which is what the meter keeps), their unit codes alike.
bool same_value(const ConfigValue &a, const ConfigValue &b);

// What one value of a family is.
struct ConfigSetting {
    enum Kind { Text, Number, Code, Date };
    QString key;         // its name in the file, within its group
    ConfigGroup group;
    QString label;       // "Верхняя граница диапазона"
    Kind kind;
    int max_chars = 0;                                 // Text: what the meter's field holds
    TextCharset charset = TextCharset::PackedAscii;    // Text
    std::function<QString(int code)> code_text;        // Code: the code in words
    QString fixed_unit;                                // Number without a unit code: "%", "с"
    std::function<bool(int code)> known_code;          // Code: one the screens offer for it
    std::optional<QString> (*refusal)(double) = nullptr;   // Number: the limit the screens apply, if any
};

// The values of a family, in the order of the file and the comparison.
const QList<ConfigSetting> &config_settings(DriverClass family);

// The value in words, with its unit: «FT-101», "100 м³/ч", "прямое", "17.05.2024".
QString config_value_text(const ConfigSetting &setting, const ConfigValue &value);

// The file's name of a family ("electromag", "vortex"), and the registered
// family of a name.
QString family_key(DriverClass family);
std::optional<DriverClass> family_of_key(const QString &key);

// Which meter a configuration was read from.
struct ConfigMeterInfo {
    DriverClass family = DriverClass::Electromag;
    QString model;
    int manufacturer_code = 0;
    QString device_type;   // four upper-case hexadecimal digits
    quint32 device_id = 0;
    int polling_address = 0;
};

ConfigMeterInfo config_meter_info(DriverClass family, const DeviceIdentity &identity);


struct MeterConfig {
    ConfigMeterInfo meter;
    QDateTime saved_at;          // when the file was written (UTC); invalid for a meter just read
    QString program_version;     // of the program that wrote the file
    std::map<QString, ConfigValue> values;   // by setting key; a value the meter did not give is absent
};
