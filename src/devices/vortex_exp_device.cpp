#include "devices/vortex_exp_device.h"

namespace {

// Why a medium branch was not read: the meter's refusal in the layout file's
// words, or what became of the transaction.
QString media_failure(const CommandResult &r, const BaseDevice &device)
{
    if (r.response_code)
        return refusal_words(r.response_text);
    const std::optional<TransactionOutcome> &last = device.last_transaction();
    return last && last->kind != TransactionOutcome::Answered ? outcome_words(*last) : r.response_text;
}

} // namespace

VortexFullRead VortexExpDevice::read_all_data(StepWords words)
{
    const auto name = [words](const char *full_read, const char *plain) { return step_name(words, full_read, plain); };
    const StopAtLostPort stop(*this);
    VortexFullRead result;
    QStringList &errors = result.errors;
    VortexFullData::DeviceInfo &info = result.data.device_info;
    VortexFullData::Outputs &outputs = result.data.outputs;
    VortexMedia &media = result.data.media;

    read_step(errors, *this, name("Идентификация (Cmd0)", "Идентификация"), [&] { return identify_device(); }, [&](const DeviceIdentity &id) {
        info.model = id.model.isEmpty() ? model_name() : id.model;
        info.device_id = id.device_id;
        info.serial_number = id.serial_number;
    });
    read_step(errors, *this, name("Тег/Дескриптор/Дата (Cmd13)", "Тег, дескриптор и дата"), [&] { return read_tag_descriptor_date(); },
              [&](const TagDescriptorDate &r) {
                  info.tag = r.tag;
                  info.descriptor = r.descriptor;
                  info.date = r.date;
                  info.date_tuple = PartialDate{r.day, r.month, r.year};
              });
    read_step(errors, *this, name("Имя прибора / Long Tag (Cmd20)", "Длинная метка"), [&] { return read_long_tag(); },
              [&](const QString &r) { info.long_tag = r; });
    read_step(errors, *this, name("Сообщение (Cmd12)", "Сообщение"), [&] { return read_message(); },
              [&](const QString &r) { info.message = r; });
    read_step(errors, *this, name("Диапазон (Cmd15)", "Диапазон"), [&] { return read_settings(); }, [&](const RangeSettings &r) {
        outputs.unit_code = r.unit_code;
        outputs.max_flow = r.max_flow;
        outputs.min_flow = r.min_flow;
        outputs.avg_damping = r.avg_damping;
    });
    read_step(errors, *this, name("Показания прибора (Cmd3)", "Показания прибора"), [&] { return read_command_3(); },
              [&](const LiveValues &r) { result.data.current_values = live_readings(r); });
    // A medium branch that is not ok names the instrument's answer (or its silence).
    bool liquid_read = false;
    guarded_step(errors, *this, name("Параметры среды — жидкость (Cmd144)", "Параметры среды — жидкость"), [&]() -> std::optional<QString> {
        const CommandResult r = read_media_params_liquid();
        if (!r.ok)
            return media_failure(r, *this);
        media = media_of_reply(QStringLiteral("liquid"), r.parsed);
        liquid_read = true;
        return std::nullopt;
    });
    guarded_step(errors, *this, name("Параметры среды — газ (Cmd144)", "Параметры среды — газ"), [&]() -> std::optional<QString> {
        const CommandResult r = read_media_params_gas();
        if (!r.ok)
            return media_failure(r, *this);
        const VortexMedia gas = media_of_reply(QStringLiteral("gas"), r.parsed);
        // The liquid branch's mode stands whenever that branch was read, even without a value.
        if (!liquid_read)
            media.vortex_mode = gas.vortex_mode;
        media.gas_density = gas.gas_density;
        media.gas_density_unit = gas.gas_density_unit;
        media.gas_press = gas.gas_press;
        media.gas_press_unit = gas.gas_press_unit;
        media.gas_temperature = gas.gas_temperature;
        media.gas_temperature_unit = gas.gas_temperature_unit;
        return std::nullopt;
    });
    return result;
}
