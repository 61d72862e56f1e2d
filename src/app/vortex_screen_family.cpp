#include "app/screen_tables.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_gui.h"

FamilyScreens vortex_screen_family()
{
    return {user_screen<VortexDevice, VortexReaderFrame>(), service_screen<VortexExpDevice, VortexExpReaderFrame>()};
}
