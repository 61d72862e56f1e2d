#include "devices/generic_device.h"
#include "devices/meter_families.h"

// Every device no other family claims; it has no models of its own.
MeterFamily generic_meter_family()
{
    return {QStringLiteral("прибор HART"), {}, driver_maker<GenericDevice>(), driver_maker<GenericDevice>()};
}
