#include "app/screen_tables.h"
#include "devices/generic_device.h"
#include "guis/generic_gui.h"

// One driver at both levels; the service screen adds the full read.
FamilyScreens generic_screen_family()
{
    return {user_screen<GenericDevice, GenericReaderFrame>(), service_screen<GenericDevice, GenericExpReaderFrame>()};
}
