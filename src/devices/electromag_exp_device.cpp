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

    guarded_step(result, "Тег/Descriptor", [&] {
        if (const auto r = read_tag()) {
            device_info["tag"] = r->tag;
            device_info["descriptor"] = r->descriptor;
        }
    });
    guarded_step(result, "Имя прибора (Long Tag)", [&] {
        if (const auto r = read_long_tag())
            device_info["long_tag"] = *r;
    });
    guarded_step(result, "Сообщение", [&] {
        if (const auto r = read_message())
            device_info["message"] = *r;
    });
    guarded_step(result, "К-фактор", [&] {
        if (const auto r = read_sensor_coeff())
            device_info["sensor_coeff"] = r->value;
    });
    guarded_step(result, "Диапазон", [&] {
        if (const auto r = read_settings()) {
            outputs["unit_code"] = r->unit_code;
            outputs["max_flow"] = r->max_flow;
            outputs["min_flow"] = r->min_flow;
        }
    });
    guarded_step(result, "Цена импульса", [&] {
        if (const auto r = read_pulse_price()) {
            outputs["pulse_price_code"] = r->value;
            outputs["pulse_price_text"] = r->text;
        }
    });
    guarded_step(result, "Показания прибора", [&] {
        if (const auto r = read_command_3())
            current_values = live_values_record(*r);
    });
    guarded_step(result, "Демпфирование", [&] {
        if (const auto r = read_damping_time()) {
            extra["damping_time_code"] = r->value;
            extra["damping_time_text"] = r->text;
        }
    });
    guarded_step(result, "Направление потока", [&] {
        if (const auto r = read_flow_direction())
            extra["flow_direction"] = *r;
    });
    guarded_step(result, "Отсечка малых расходов", [&] {
        if (const auto r = read_low_flow_cutoff())
            extra["low_flow_cutoff"] = r->value;
    });
    guarded_step(result, "Диагностика пустой трубы", [&] {
        if (const auto r = read_empty_pipe_diag())
            extra["empty_pipe_diag"] = *r;
    });

    result.data = {{"device_info", device_info},
                   {"current_values", current_values},
                   {"outputs", outputs},
                   {"extra", extra}};
    return result;
}
