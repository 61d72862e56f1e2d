#include "devices/device_map.h"

#include "devices/electromag_device.h"
#include "devices/vortex_device.h"

const std::map<QString, QString> device_id_map{
    {"C1A4", "Сорвел-А"},
    {"C1B7", "Сорвел-А"},
    {"C2D9", "Кредан-А"},
};

const std::map<QString, QString> device_image_map{
    {"C1A4", "ui/images/C1A4.png"},
    {"C1B7", "ui/images/C1A4.png"},
    {"C2D9", "ui/images/C2D9.png"},
};

const std::map<QString, DriverClass> DEVICE_CLASS_BY_ID{
    {"C1A4", DriverClass::Electromag},
    {"C1B7", DriverClass::Electromag},
    {"C2D9", DriverClass::Vortex},
};

QString model_label(const QString &device_id)
{
    const auto it = device_id_map.find(device_id);
    return it != device_id_map.end() ? it->second : QStringLiteral("ID %1").arg(device_id);
}

DriverClass driver_class_for(const QString &device_id)
{
    const auto it = DEVICE_CLASS_BY_ID.find(device_id);
    return it != DEVICE_CLASS_BY_ID.end() ? it->second : DriverClass::Electromag;
}

std::unique_ptr<BaseDevice> make_driver(DriverClass cls, QObject *app, std::optional<QByteArray> address,
                                        std::shared_ptr<HartLink> serial_conn, LogCallback log_callback)
{
    switch (cls) {
    case DriverClass::Vortex:
        return std::make_unique<VortexDevice>(app, std::move(address), std::move(serial_conn),
                                              std::move(log_callback));
    case DriverClass::Electromag:
        break;
    }
    return std::make_unique<ElectromagDevice>(app, std::move(address), std::move(serial_conn),
                                              std::move(log_callback));
}
