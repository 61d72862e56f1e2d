#include "config/config_families.h"

#include <stdexcept>

std::optional<ConfigValue> WriteValues::find(int i) const
{
    const ConfigRow &row = rows_.at(i);
    return row.file ? row.file : row.meter;
}

ConfigValue WriteValues::value(int i) const
{
    const auto found = find(i);
    if (!found)
        throw std::runtime_error(QStringLiteral("нет значения «%1» ни в файле, ни в приборе")
                                     .arg(rows_.at(i).setting->label)
                                     .toStdString());
    return *found;
}

std::optional<DayMonthYear> WriteValues::date(int i) const
{
    const auto found = find(i);
    return found ? std::optional<DayMonthYear>(std::get<DayMonthYear>(found->value)) : std::nullopt;
}

FamilyTable<ConfigFamily> &config_families()
{
#define TARVOLEN_CONFIG_FAMILY_ENTRY(driver_class, name) {DriverClass::driver_class, name##_config_family()},
    static FamilyTable<ConfigFamily> table{TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_CONFIG_FAMILY_ENTRY)};
#undef TARVOLEN_CONFIG_FAMILY_ENTRY
    return table;
}
