#include "app/screen_tables.h"

#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/generic_device.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/generic_gui.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_gui.h"

FamilyTable<FamilyScreens> &screen_families()
{
    static FamilyTable<FamilyScreens> table{
        {DriverClass::Electromag,
         {user_screen<ElectromagDevice, ElectromagReaderFrame>(),
          service_screen<ElectromagExpDevice, ElectromagExpReaderFrame>()}},
        {DriverClass::Vortex,
         {user_screen<VortexDevice, VortexReaderFrame>(), service_screen<VortexExpDevice, VortexExpReaderFrame>()}},
        {DriverClass::Generic,
         {user_screen<GenericDevice, GenericReaderFrame>(), service_screen<GenericDevice, GenericExpReaderFrame>()}},
    };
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
