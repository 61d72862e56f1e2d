#include "app/screen_tables.h"

FamilyTable<FamilyScreens> &screen_families()
{
#define TARVOLEN_SCREEN_FAMILY_ENTRY(driver_class, name) {DriverClass::driver_class, name##_screen_family()},
    static FamilyTable<FamilyScreens> table{TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_SCREEN_FAMILY_ENTRY)};
#undef TARVOLEN_SCREEN_FAMILY_ENTRY
    return table;
}

ScreenTable GUI_CLASS_BY_DEVICE()
{
    ScreenTable table;
    for (const auto &[family, screens] : screen_families().rows())
        table.emplace(family, screens.user);
    return table;
}

ScreenTable SERVICE_SCREEN_BY_DEVICE()
{
    ScreenTable table;
    for (const auto &[family, screens] : screen_families().rows())
        table.emplace(family, screens.service);
    return table;
}
