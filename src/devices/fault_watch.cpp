#include "devices/fault_watch.h"

#include "devices/base_device.h"
#include "devices/device_status.h"

FaultWatch::FaultWatch(BaseDevice &device) : device_(device), told_before_(device.on_device_status)
{
    device_.on_device_status = [this](quint8 status) {
        faults_ |= status_fault_bits(status);
        if (told_before_)
            told_before_(status);
    };
}

FaultWatch::~FaultWatch()
{
    device_.on_device_status = told_before_;
}
