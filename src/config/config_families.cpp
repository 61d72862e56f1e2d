#include "config/config_families.h"

#include "config/electromag_config.h"
#include "config/generic_config.h"
#include "config/vortex_config.h"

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
    static FamilyTable<ConfigFamily> table{{DriverClass::Electromag, electromag_config_family()},
                                           {DriverClass::Vortex, vortex_config_family()},
                                           {DriverClass::Generic, generic_config_family()}};
    return table;
}
