#pragma once

#include "devices/base_device.h"
#include "devices/builtin_families.h"
#include "devices/family_table.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// One model of a family, by the device type code of its command-0 reply.
struct MeterModel {
    QString type_code;   // four upper-case hexadecimal digits, "C1A4"
    QString label;       // "Сорвел-А"
    QString picture;     // relative to the program's folder; empty: none
};

// A driver of the family on an open port, at the instrument's long address.
using DriverMaker = std::function<std::unique_ptr<BaseDevice>(
    std::optional<QByteArray> address, std::shared_ptr<HartLink> link, LogCallback log)>;

// What the drivers' layer knows of a family: its models and its two drivers.
struct MeterFamily {
    QString title;               // "электромагнитный расходомер"
    QList<MeterModel> models;
    DriverMaker user_driver;     // what detection hands the screens
    DriverMaker service_driver;  // the service level's, with the full read
};

// Each built-in family's row, written in its own file.
#define TARVOLEN_METER_FAMILY_ROW(driver_class, name) MeterFamily name##_meter_family();
TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_METER_FAMILY_ROW)
#undef TARVOLEN_METER_FAMILY_ROW

// The built-in families, and any family registered since.
FamilyTable<MeterFamily> &meter_families();

// The maker of a driver class.
template <class Driver>
DriverMaker driver_maker()
{
    return [](std::optional<QByteArray> address, std::shared_ptr<HartLink> link, LogCallback log) {
        return std::unique_ptr<BaseDevice>(
            std::make_unique<Driver>(std::move(address), std::move(link), std::move(log)));
    };
}
