#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

class BaseDevice;

// Gathers the bits of the field device status of every reply a driver gets
// while the watch lives (a full read, for its report); whoever the driver told
// each status before is still told it. Watches on one driver end in the
// reverse order of their making.
class FaultWatch {
public:
    explicit FaultWatch(BaseDevice &device);
    ~FaultWatch();

    FaultWatch(const FaultWatch &) = delete;
    FaultWatch &operator=(const FaultWatch &) = delete;

    // The fault bits among them.
    quint8 faults() const;
    // Every bit any reply set; nothing when no reply carried a status.
    std::optional<quint8> status_bits() const { return bits_; }

private:
    BaseDevice &device_;
    std::function<void(quint8 status)> told_before_;
    std::optional<quint8> bits_;
};
