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

FullReadResult ElectromagExpDevice::read_all_data()
{
    FullReadResult result;
    QVariantMap device_info, current_values, outputs, extra;

    read_step(result, *this, "Тег/Descriptor", [&] { return read_tag(); }, [&](const TagRecord &r) {
        device_info["tag"] = r.tag;
        device_info["descriptor"] = r.descriptor;
    });
    read_step(result, *this, "Имя прибора (Long Tag)", [&] { return read_long_tag(); },
              [&](const QString &r) { device_info["long_tag"] = r; });
    read_step(result, *this, "Сообщение", [&] { return read_message(); },
              [&](const QString &r) { device_info["message"] = r; });
    read_step(result, *this, "К-фактор", [&] { return read_sensor_coeff(); },
              [&](const FloatSlot &r) { device_info["sensor_coeff"] = r.value; });
    read_step(result, *this, "Диапазон", [&] { return read_settings(); }, [&](const RangeSettings &r) {
        outputs["unit_code"] = r.unit_code;
        outputs["max_flow"] = r.max_flow;
        outputs["min_flow"] = r.min_flow;
    });
    read_step(result, *this, "Цена импульса", [&] { return read_pulse_price(); }, [&](const ByteSlotRecord &r) {
        outputs["pulse_price_code"] = r.value;
        outputs["pulse_price_text"] = r.text;
    });
    read_step(result, *this, "Показания прибора", [&] { return read_command_3(); },
              [&](const LiveValues &r) { current_values = live_values_record(r); });
    read_step(result, *this, "Демпфирование", [&] { return read_damping_time(); }, [&](const ByteSlotRecord &r) {
        extra["damping_time_code"] = r.value;
        extra["damping_time_text"] = r.text;
    });
    read_step(result, *this, "Направление потока", [&] { return read_flow_direction(); },
              [&](int r) { extra["flow_direction"] = r; });
    read_step(result, *this, "Отсечка малых расходов", [&] { return read_low_flow_cutoff(); },
              [&](const FloatSlot &r) { extra["low_flow_cutoff"] = r.value; });
    read_step(result, *this, "Диагностика пустой трубы", [&] { return read_empty_pipe_diag(); },
              [&](int r) { extra["empty_pipe_diag"] = r; });

    result.data = {{"device_info", device_info},
                   {"current_values", current_values},
                   {"outputs", outputs},
                   {"extra", extra}};
    return result;
}
