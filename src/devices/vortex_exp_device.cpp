#include "devices/vortex_exp_device.h"

FullReadResult VortexExpDevice::read_all_data()
{
    FullReadResult result;
    QVariantMap device_info, current_values, outputs, media;

    read_step(result, *this, "Идентификация (Cmd0)", [&] { return identify_device(); }, [&](const DeviceIdentity &id) {
        device_info["model"] = id.model.isEmpty() ? model_name() : id.model;
        device_info["device_id"] = id.device_id;
        device_info["serial_number"] = id.serial_number;
    });
    read_step(result, *this, "Тег/Дескриптор/Дата (Cmd13)", [&] { return read_tag_descriptor_date(); },
              [&](const TagDescriptorDate &r) {
                  device_info["tag"] = r.tag;
                  device_info["descriptor"] = r.descriptor;
                  device_info["date"] = r.date;
                  device_info["date_tuple"] = QVariantList{r.day, r.month, r.year};
              });
    read_step(result, *this, "Имя прибора / Long Tag (Cmd20)", [&] { return read_long_tag(); },
              [&](const QString &r) { device_info["long_tag"] = r; });
    read_step(result, *this, "Сообщение (Cmd12)", [&] { return read_message(); },
              [&](const QString &r) { device_info["message"] = r; });
    read_step(result, *this, "Диапазон (Cmd15)", [&] { return read_settings(); }, [&](const RangeSettings &r) {
        outputs["unit_code"] = r.unit_code;
        outputs["max_flow"] = r.max_flow;
        outputs["min_flow"] = r.min_flow;
        outputs["avg_damping"] = r.avg_damping ? QVariant(*r.avg_damping) : QVariant();
    });
    read_step(result, *this, "Показания прибора (Cmd3)", [&] { return read_command_3(); },
              [&](const LiveValues &r) { current_values = live_values_record(r); });
    // A medium branch that is not ok names the instrument's answer (or its silence).
    guarded_step(result, "Параметры среды — жидкость (Cmd144)", [&]() -> std::optional<QString> {
        const CommandResult r = read_media_params_liquid();
        if (!r.ok)
            return r.response_text;
        media["vortex_mode"] = r.parsed.value("vortex_mode");
        media["liquid_density"] = r.parsed.value("vortex_liquid_density");
        media["liquid_density_unit"] = r.parsed.value("vortex_liquid_density_unit");
        return std::nullopt;
    });
    guarded_step(result, "Параметры среды — газ (Cmd144)", [&]() -> std::optional<QString> {
        const CommandResult r = read_media_params_gas();
        if (!r.ok)
            return r.response_text;
        // The liquid branch's mode stands whenever that branch was read.
        if (!media.contains("vortex_mode"))
            media["vortex_mode"] = r.parsed.value("vortex_mode");
        media["gas_density"] = r.parsed.value("vortex_gas_density");
        media["gas_density_unit"] = r.parsed.value("vortex_gas_density_unit");
        media["gas_press"] = r.parsed.value("vortex_gas_press");
        media["gas_press_unit"] = r.parsed.value("vortex_gas_press_unit");
        media["gas_temperature"] = r.parsed.value("vortex_gas_temperature");
        media["gas_temperature_unit"] = r.parsed.value("vortex_gas_temperature_unit");
        return std::nullopt;
    });

    result.data = {{"device_info", device_info},
                   {"current_values", current_values},
                   {"outputs", outputs},
                   {"media", media}};
    return result;
}
