#include "app/screen_tables.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"

FamilyScreens electromag_screen_family()
{
    return {user_screen<ElectromagDevice, ElectromagReaderFrame>(),
            service_screen<ElectromagExpDevice, ElectromagExpReaderFrame>()};
}
