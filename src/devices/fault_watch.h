#pragma once

#include <QtGlobal>
#include <functional>

class BaseDevice;

// Gathers the fault bits of the field device status of every reply a driver
// gets while the watch lives (a full read, for its report); whoever the driver
// told each status before is still told it. Watches on one driver end in the
// reverse order of their making.
class FaultWatch {
public:
    explicit FaultWatch(BaseDevice &device);
    ~FaultWatch();

    FaultWatch(const FaultWatch &) = delete;
    FaultWatch &operator=(const FaultWatch &) = delete;

    quint8 faults() const { return faults_; }

private:
    BaseDevice &device_;
    std::function<void(quint8 status)> told_before_;
    quint8 faults_ = 0;
};
