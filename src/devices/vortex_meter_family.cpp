#include "devices/meter_families.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"

MeterFamily vortex_meter_family()
{
    return {QStringLiteral("вихревой расходомер"),
            {{QStringLiteral("C2D9"), QStringLiteral("Кредан-А"), QStringLiteral("ui/images/C2D9.png")}},
            driver_maker<VortexDevice>(),
            driver_maker<VortexExpDevice>()};
}
