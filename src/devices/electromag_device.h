#pragma once

#include "devices/electromag_family_device.h"

// The electromagnetic flowmeter at the user level.
class ElectromagDevice : public ElectromagFamilyDevice {
public:
    ElectromagDevice(std::optional<QByteArray> address,
                     std::shared_ptr<HartLink> serial_conn, LogCallback log_callback = {})
        : ElectromagFamilyDevice(std::move(address), std::move(serial_conn), std::move(log_callback))
    {
    }

    QString model_name() const override { return QStringLiteral("Сорвел"); }

    // Tag, descriptor and, when the reply holds it, the date.
    std::optional<TagRecord> read_tag() { return read_tag_record(true); }
};
