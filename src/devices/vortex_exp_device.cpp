#include "devices/vortex_exp_device.h"

FullReadResult VortexExpDevice::read_all_data()
{
    FullReadResult result;
    QVariantMap device_info, current_values, outputs, media;

    guarded_step(result, "Идентификация (Cmd0)", [&] {
        if (const auto id = identify_device()) {
            device_info["model"] = id->model.isEmpty() ? model_name() : id->model;
            device_info["device_id"] = id->device_id;
            device_info["serial_number"] = id->serial_number;
        }
    });
    guarded_step(result, "Тег/Дескриптор/Дата (Cmd13)", [&] {
        if (const auto r = read_tag_descriptor_date()) {
            device_info["tag"] = r->tag;
            device_info["descriptor"] = r->descriptor;
            device_info["date"] = r->date;
            device_info["date_tuple"] = QVariantList{r->day, r->month, r->year};
        }
    });
    guarded_step(result, "Имя прибора / Long Tag (Cmd20)", [&] {
        if (const auto r = read_long_tag())
            device_info["long_tag"] = *r;
    });
    guarded_step(result, "Сообщение (Cmd12)", [&] {
        if (const auto r = read_message())
            device_info["message"] = *r;
    });
    guarded_step(result, "Диапазон (Cmd15)", [&] {
        if (const auto r = read_settings()) {
            outputs["unit_code"] = r->unit_code;
            outputs["max_flow"] = r->max_flow;
            outputs["min_flow"] = r->min_flow;
            outputs["avg_damping"] = r->avg_damping ? QVariant(*r->avg_damping) : QVariant();
        }
    });
    guarded_step(result, "Показания прибора (Cmd3)", [&] {
        if (const auto r = read_command_3())
            current_values = live_values_record(*r);
    });
    guarded_step(result, "Параметры среды — жидкость (Cmd144)", [&] {
        const CommandResult r = read_media_params_liquid();
        if (!r.ok)
            return;
        media["vortex_mode"] = r.parsed.value("vortex_mode");
        media["liquid_density"] = r.parsed.value("vortex_liquid_density");
        media["liquid_density_unit"] = r.parsed.value("vortex_liquid_density_unit");
    });
    guarded_step(result, "Параметры среды — газ (Cmd144)", [&] {
        const CommandResult r = read_media_params_gas();
        if (!r.ok)
            return;
        // The liquid branch's mode stands whenever that branch was read.
        if (!media.contains("vortex_mode"))
            media["vortex_mode"] = r.parsed.value("vortex_mode");
        media["gas_density"] = r.parsed.value("vortex_gas_density");
        media["gas_density_unit"] = r.parsed.value("vortex_gas_density_unit");
        media["gas_press"] = r.parsed.value("vortex_gas_press");
        media["gas_press_unit"] = r.parsed.value("vortex_gas_press_unit");
        media["gas_temperature"] = r.parsed.value("vortex_gas_temperature");
        media["gas_temperature_unit"] = r.parsed.value("vortex_gas_temperature_unit");
    });

    result.data = {{"device_info", device_info},
                   {"current_values", current_values},
                   {"outputs", outputs},
                   {"media", media}};
    return result;
}
