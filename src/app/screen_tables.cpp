#include "app/screen_tables.h"

#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_gui.h"

const ScreenTable GUI_CLASS_BY_DEVICE{
    {DriverClass::Electromag, user_screen<ElectromagDevice, ElectromagReaderFrame>()},
    {DriverClass::Vortex, user_screen<VortexDevice, VortexReaderFrame>()},
};

const ScreenTable SERVICE_SCREEN_BY_DEVICE{
    {DriverClass::Electromag, service_screen<ElectromagExpDevice, ElectromagExpReaderFrame>()},
    {DriverClass::Vortex, service_screen<VortexExpDevice, VortexExpReaderFrame>()},
};
