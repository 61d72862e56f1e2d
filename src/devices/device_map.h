#pragma once

#include "devices/base_device.h"
#include "devices/driver_class.h"

#include <QString>
#include <map>
#include <memory>

// The tables keyed by the device type code of the command-0 reply, drawn
// from the families' models (devices/meter_families.h).

// Model label of each known code.
std::map<QString, QString> device_id_map();
// Picture of each known code, relative to the program's folder.
std::map<QString, QString> device_image_map();
// The family of each known code.
std::map<QString, DriverClass> DEVICE_CLASS_BY_ID();

// The code's model label, or "ID {device_id}" for an unknown code.
QString model_label(const QString &device_id);
// The model label of the device command 0 described: a known code's label,
// else «Прибор HART ({hart_device_codes})»: detection names another maker's device so.
QString model_label(const DeviceIdentity &identity);
// The codes command 0 gives, as numbers (the program ships no table of
// makers' names): «изготовитель 0x26, тип 0x2603, HART 7».
QString hart_device_codes(const DeviceIdentity &identity);
// The code's family; a code no family claims is a device of another maker,
// the generic family.
DriverClass driver_class_for(const QString &device_id);
// A user-level driver of the family on an open port.
std::unique_ptr<BaseDevice> make_driver(DriverClass cls, std::optional<QByteArray> address,
                                        std::shared_ptr<HartLink> serial_conn, LogCallback log_callback = {});
// The device id as the screens show it: six hexadecimal digits.
QString device_id_text(quint32 device_id);
// The family in words: "электромагнитный расходомер".
QString family_title(DriverClass family);
