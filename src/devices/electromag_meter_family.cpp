/*
 * Describes the electromagnetic family to the rest of the program: its name, its models and a
 * maker for each of its two drivers. Both model codes share one name and one picture.
 */
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/meter_families.h"

MeterFamily electromag_meter_family()
{
    return {QStringLiteral("электромагнитный расходомер"),
            {{QStringLiteral("C1A4"), QStringLiteral("Сорвел-А"), QStringLiteral("ui/images/C1A4.png")},
             {QStringLiteral("C1B7"), QStringLiteral("Сорвел-А"), QStringLiteral("ui/images/C1A4.png")}},
            driver_maker<ElectromagDevice>(),
            driver_maker<ElectromagExpDevice>()};
}
