#pragma once

#include "config/config_families.h"
#include "devices/full_read_result.h"
#include "devices/range_write.h"

#include <cmath>
#include <type_traits>
#include <utility>

// How a family's file writes down its configuration: each setting once, with
// where the family's full read has its value, grouped by the writes that
// carry them, in the order a restore makes them. `Driver` is the family's
// service driver; only the family's own file names it.
template <class Driver>
struct FamilyConfigRows {
    // The record of the driver's full read.
    using Data = std::decay_t<decltype(std::declval<Driver &>().read_all_data().data)>;

    // One setting and its value in the full read's record; nothing when the
    // meter did not give it.
    struct Setting {
        ConfigSetting setting;
        std::function<std::optional<ConfigValue>(const Data &)> value;
    };

    // One write: the settings it carries, in the order `values` gives them.
    struct Write {
        QString label;   // empty: its one setting's label
        QList<Setting> settings;
        std::function<WriteReport(Driver &, const WriteValues &values, const UnitChangeWait &wait)> write;
        QString refused_after_previous;   // see ConfigWrite
    };

    // A setting written alone, by a write judged from the meter's reply.
    static Write alone(Setting setting, std::function<WriteOutcome(Driver &, const WriteValues &values)> write)
    {
        return {QString(), {std::move(setting)},
                [write](Driver &driver, const WriteValues &values, const UnitChangeWait &) {
                    return WriteReport{write(driver, values), {}, {}};
                },
                {}};
    }
};

// The values as a setting keeps them.
inline std::optional<ConfigValue> config_text(const std::optional<QString> &text)
{
    return text ? std::optional<ConfigValue>(ConfigValue{*text, std::nullopt}) : std::nullopt;
}

inline std::optional<ConfigValue> config_code(const std::optional<int> &code)
{
    return code ? std::optional<ConfigValue>(ConfigValue{*code, std::nullopt}) : std::nullopt;
}

// A number the meter sends that is no finite number is not given.
inline std::optional<ConfigValue> config_number(const std::optional<double> &number,
                                                std::optional<int> unit_code = std::nullopt)
{
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return ConfigValue{*number, unit_code};
}

// The family's row from its writes: its settings in their order, the full
// read of `Driver` and its tag read.
template <class Driver>
ConfigFamily make_config_family(const QList<typename FamilyConfigRows<Driver>::Write> &writes,
                                std::function<std::optional<QString>(Driver &)> read_tag)
{
    using Rows = FamilyConfigRows<Driver>;
    ConfigFamily family;
    QList<typename Rows::Setting> settings;
    for (const typename Rows::Write &w : writes) {
        ConfigWrite write{w.label.isEmpty() ? w.settings.value(0).setting.label : w.label, {}, {},
                          w.refused_after_previous};
        for (const typename Rows::Setting &s : w.settings) {
            write.settings << int(settings.size());
            settings << s;
            family.settings << s.setting;
        }
        write.write = [send = w.write](BaseDevice &driver, const WriteValues &values,
                                       const UnitChangeWait &wait) {
            return send(dynamic_cast<Driver &>(driver), values, wait);
        };
        family.writes << write;
    }
    family.read = [settings](BaseDevice &driver) {
        const auto read = dynamic_cast<Driver &>(driver).read_all_data(StepWords::Plain);
        ConfigRead out{{}, read.errors};
        for (const typename Rows::Setting &s : settings)
            if (const auto value = s.value(read.data))
                out.config.values[s.setting.key] = *value;
        return out;
    };
    family.read_steps = Driver::FULL_READ_STEPS;
    family.read_tag = [read_tag](BaseDevice &driver) { return read_tag(dynamic_cast<Driver &>(driver)); };
    return family;
}
