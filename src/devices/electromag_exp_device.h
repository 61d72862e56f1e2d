#pragma once

#include "devices/electromag_family_device.h"
#include "devices/full_read_result.h"

// The electromagnetic flowmeter at the service level: everything the user-level
// driver offers (without being one), plus the long tag, the message, writing
// the sensor coefficient and the full read.
class ElectromagExpDevice : public ElectromagFamilyDevice {
public:
    ElectromagExpDevice(std::optional<QByteArray> address,
                        std::shared_ptr<HartLink> serial_conn, LogCallback log_callback = {})
        : ElectromagFamilyDevice(std::move(address), std::move(serial_conn), std::move(log_callback))
    {
    }

    QString model_name() const override { return QStringLiteral("Сорвел-А"); }

    // Polls short address 0 only and says why it found nothing.
    std::optional<DeviceIdentity> identify_device() override;

    // Tag, descriptor and date: a tag write sends the date back as read.
    std::optional<TagRecord> read_tag() { return read_tag_record(true); }
    using BaseDevice::read_message;
    using BaseDevice::write_message;
    using BaseDevice::read_long_tag;
    using BaseDevice::write_long_tag;
    using BaseDevice::write_sensor_coeff;

    // Every readable setting and value, each step guarded on its own and
    // named in `words`.
    ElectromagFullRead read_all_data(StepWords words = StepWords::FullRead);
    // The steps of read_all_data, each told to on_step.
    static constexpr int FULL_READ_STEPS = 11;
};
