/*
 * Puts a callback of its own in front of the driver's status callback, gathers each status by OR
 * and then passes it on unchanged to the callback that was there before.
 */
#include "devices/fault_watch.h"

#include "devices/base_device.h"
#include "devices/device_status.h"

FaultWatch::FaultWatch(BaseDevice &device) : device_(device), told_before_(device.on_device_status)
{
    device_.on_device_status = [this](quint8 status) {
        bits_ = bits_.value_or(0) | status;
        if (told_before_)
            told_before_(status);
    };
}

FaultWatch::~FaultWatch()
{
    // Restores the callback found at construction; out of reverse order this could put back one
    // that captures a watch already destroyed.
    device_.on_device_status = told_before_;
}

quint8 FaultWatch::faults() const
{
    return status_fault_bits(bits_.value_or(0));
}
