#pragma once

#include "devices/base_device.h"

#include <QString>
#include <map>
#include <memory>

// The tables keyed by the device type code of the command-0 reply.

// Model label of each known code.
extern const std::map<QString, QString> device_id_map;
// Picture of each known code, relative to the program's folder.
extern const std::map<QString, QString> device_image_map;

// The user-level driver classes detection can choose.
enum class DriverClass { Electromag, Vortex };
extern const std::map<QString, DriverClass> DEVICE_CLASS_BY_ID;

// The code's model label, or "ID {device_id}" for an unknown code.
QString model_label(const QString &device_id);
// The code's driver class; an unknown code selects the electromagnetic driver.
DriverClass driver_class_for(const QString &device_id);
// A user-level driver of the class on an open port.
std::unique_ptr<BaseDevice> make_driver(DriverClass cls, QObject *app, std::optional<QByteArray> address,
                                        std::shared_ptr<HartLink> serial_conn, LogCallback log_callback = {});
