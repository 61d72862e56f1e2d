#include "devices/electromag_exp_device.h"

#include "hart/hart_frame.h"

std::optional<DeviceIdentity> ElectromagExpDevice::identify_device()
{
    const PollOutcome outcome = poll_command_0(0);
    switch (outcome.kind) {
    case PollOutcome::Found:
        return outcome.identity;
    case PollOutcome::Silent:
        break;
    case PollOutcome::NoReplyFrame:
        report("⚠️ Cmd0 не найден в ответе");
        break;
    case PollOutcome::ShortPayload:
        report(QStringLiteral("⚠️ Слишком короткий payload Cmd0 (%1 байт)").arg(outcome.payload_size));
        break;
    case PollOutcome::Failed:
        log(hart::hex_text(outcome.frame), "❌ Ошибка: " + outcome.error);
        break;
    }
    return std::nullopt;
}

ElectromagFullRead ElectromagExpDevice::read_all_data(StepWords words)
{
    const auto name = [words](const char *full_read, const char *plain) { return step_name(words, full_read, plain); };
    const StopAtLostPort stop(*this);
    ElectromagFullRead result;
    QStringList &errors = result.errors;
    ElectromagFullData::DeviceInfo &info = result.data.device_info;
    ElectromagFullData::Outputs &outputs = result.data.outputs;
    ElectromagFullData::Extra &extra = result.data.extra;

    read_step(errors, *this, name("Тег/Descriptor", "Тег, дескриптор и дата"), [&] { return read_tag_record(true); }, [&](const TagRecord &r) {
        info.tag = r.tag;
        info.descriptor = r.descriptor;
        info.date = r.date;
    });
    read_step(errors, *this, name("Имя прибора (Long Tag)", "Длинная метка"), [&] { return read_long_tag(); },
              [&](const QString &r) { info.long_tag = r; });
    read_step(errors, *this, name("Сообщение", "Сообщение"), [&] { return read_message(); }, [&](const QString &r) { info.message = r; });
    read_step(errors, *this, name("К-фактор", "К-фактор"), [&] { return read_sensor_coeff(); },
              [&](const FloatSlot &r) { info.sensor_coeff = r.value; });
    read_step(errors, *this, name("Диапазон", "Диапазон"), [&] { return read_settings(); }, [&](const RangeSettings &r) {
        outputs.unit_code = r.unit_code;
        outputs.max_flow = r.max_flow;
        outputs.min_flow = r.min_flow;
    });
    read_step(errors, *this, name("Цена импульса", "Цена импульса"), [&] { return read_pulse_price(); }, [&](const ByteSlotRecord &r) {
        outputs.pulse_price_code = r.value;
        outputs.pulse_price_text = r.text;
    });
    read_step(errors, *this, name("Показания прибора", "Показания прибора"), [&] { return read_command_3(); },
              [&](const LiveValues &r) { result.data.current_values = live_readings(r); });
    read_step(errors, *this, name("Демпфирование", "Демпфирование"), [&] { return read_damping_time(); }, [&](const ByteSlotRecord &r) {
        extra.damping_time_code = r.value;
        extra.damping_time_text = r.text;
    });
    read_step(errors, *this, name("Направление потока", "Направление потока"), [&] { return read_flow_direction(); },
              [&](int r) { extra.flow_direction = r; });
    read_step(errors, *this, name("Отсечка малых расходов", "Отсечка малых расходов"), [&] { return read_low_flow_cutoff(); },
              [&](const FloatSlot &r) { extra.low_flow_cutoff = r.value; });
    read_step(errors, *this, name("Диагностика пустой трубы", "Диагностика пустой трубы"), [&] { return read_empty_pipe_diag(); },
              [&](int r) { extra.empty_pipe_diag = r; });
    return result;
}
