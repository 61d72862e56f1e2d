#pragma once

#include "devices/full_read_result.h"
#include "devices/vortex_device.h"

// The vortex flowmeter at the service level: the user-level driver plus the
// long tag, writing the message and the full read.
class VortexExpDevice : public VortexDevice {
public:
    using VortexDevice::VortexDevice;

    using BaseDevice::read_long_tag;
    using BaseDevice::write_long_tag;
    using BaseDevice::write_message;

    // Identity, tag block, long tag, message, range, live values and both
    // medium branches, each step guarded on its own and named in `words`.
    VortexFullRead read_all_data(StepWords words = StepWords::FullRead);
    // The steps of read_all_data, each told to on_step.
    static constexpr int FULL_READ_STEPS = 8;
};
