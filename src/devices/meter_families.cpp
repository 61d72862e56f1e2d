#include "devices/meter_families.h"

#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/generic_device.h"
#include "devices/vortex_device.h"
#include "devices/vortex_exp_device.h"

FamilyTable<MeterFamily> &meter_families()
{
    static FamilyTable<MeterFamily> table{
        {DriverClass::Electromag,
         {QStringLiteral("электромагнитный расходомер"),
          {{QStringLiteral("C1A4"), QStringLiteral("Сорвел-А"), QStringLiteral("ui/images/C1A4.png")},
           {QStringLiteral("C1B7"), QStringLiteral("Сорвел-А"), QStringLiteral("ui/images/C1A4.png")}},
          driver_maker<ElectromagDevice>(),
          driver_maker<ElectromagExpDevice>()}},
        {DriverClass::Vortex,
         {QStringLiteral("вихревой расходомер"),
          {{QStringLiteral("C2D9"), QStringLiteral("Кредан-А"), QStringLiteral("ui/images/C2D9.png")}},
          driver_maker<VortexDevice>(),
          driver_maker<VortexExpDevice>()}},
        // Every device no other family claims; it has no models of its own.
        {DriverClass::Generic,
         {QStringLiteral("прибор HART"), {}, driver_maker<GenericDevice>(), driver_maker<GenericDevice>()}},
    };
    return table;
}
