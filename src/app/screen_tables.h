#pragma once

#include "devices/base_device.h"
#include "devices/builtin_families.h"
#include "devices/device_map.h"
#include "devices/family_table.h"
#include "guis/reader_frame.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

// Makes an instrument's screen in the screen area from the entry's user-level
// driver. The window owns nothing of it but the widget's place in the area.
using ScreenMaker = std::function<ReaderFrame *(QWidget *parent, const std::shared_ptr<BaseDevice> &entry_driver)>;
using ScreenTable = std::map<DriverClass, ScreenMaker>;

// What the window knows of a family: its two screens. The service screen
// is given a service driver made on the entry driver's port and address,
// with the main window and log callback the entry driver carries.
struct FamilyScreens {
    ScreenMaker user;
    ScreenMaker service;
};

// Each built-in family's row, written in its own file.
#define TARVOLEN_SCREEN_FAMILY_ROW(driver_class, name) FamilyScreens name##_screen_family();
TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_SCREEN_FAMILY_ROW)
#undef TARVOLEN_SCREEN_FAMILY_ROW

// The built-in families' screens, and any registered since.
FamilyTable<FamilyScreens> &screen_families();

// The user-level screen of each family.
ScreenTable GUI_CLASS_BY_DEVICE();
// The service-level screen of each family.
ScreenTable SERVICE_SCREEN_BY_DEVICE();

// A table entry for a screen built with (parent, driver) on the entry's own driver.
template <class Driver, class Screen>
ScreenMaker user_screen()
{
    return [](QWidget *parent, const std::shared_ptr<BaseDevice> &entry_driver) -> ReaderFrame * {
        auto driver = std::dynamic_pointer_cast<Driver>(entry_driver);
        if (!driver)
            throw std::logic_error("the screen does not fit the instrument's driver");
        return new Screen(parent, std::move(driver));
    };
}

// A table entry for a service screen on a new service driver that shares the entry's port.
template <class ServiceDriver, class Screen>
ScreenMaker service_screen()
{
    return [](QWidget *parent, const std::shared_ptr<BaseDevice> &entry_driver) -> ReaderFrame * {
        auto driver = std::make_shared<ServiceDriver>(entry_driver->app, entry_driver->address, entry_driver->serial,
                                                      entry_driver->log);
        driver->journal = entry_driver->journal;
        driver->universal_revision = entry_driver->universal_revision;
        return new Screen(parent, std::move(driver));
    };
}
