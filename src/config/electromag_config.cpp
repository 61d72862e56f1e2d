#include "config/electromag_config.h"

#include "config/shared_config_rows.h"
#include "devices/electromag_exp_device.h"

namespace {

using ElectromagRows = FamilyConfigRows<ElectromagExpDevice>;
using ElectromagData = ElectromagRows::Data;

} // namespace

ConfigFamily electromag_config_family()
{
    QList<ElectromagRows::Write> writes = identity_writes<ElectromagExpDevice>(
        QStringLiteral("Дескриптор (зав№)"), tag_block_date<ElectromagData>, write_tag_serial_block<ElectromagExpDevice>);
    writes << range_config_write<ElectromagExpDevice>()
           << ElectromagRows::alone(
                  {code_setting(QStringLiteral("pulse_weight"), QStringLiteral("Цена импульса"), pulse_price_codes()),
                   [](const ElectromagData &d) { return config_code(d.outputs.pulse_price_code); }},
                  [](ElectromagExpDevice &driver, const WriteValues &v) {
                      return judge_write(driver.write_pulse_price(v.code(0)).response, driver);
                  })
           << ElectromagRows::alone({code_setting(QStringLiteral("flow_direction"), QStringLiteral("Направление потока"),
                                                  flow_direction_codes()),
                                     [](const ElectromagData &d) { return config_code(d.extra.flow_direction); }},
                                    [](ElectromagExpDevice &driver, const WriteValues &v) {
                                        return judge_write(driver.write_flow_direction(v.code(0)), driver);
                                    })
           << ElectromagRows::alone({number_setting(QStringLiteral("low_flow_cutoff"),
                                                    QStringLiteral("Отсечка малых расходов"), QStringLiteral("%")),
                                     [](const ElectromagData &d) { return config_number(d.extra.low_flow_cutoff); }},
                                    [](ElectromagExpDevice &driver, const WriteValues &v) {
                                        return judge_write(driver.write_low_flow_cutoff(v.number(0)), driver);
                                    })
           << ElectromagRows::alone({code_setting(QStringLiteral("damping"), QStringLiteral("Демпфирование"),
                                                  dmf_price_codes(), QStringLiteral("с")),
                                     [](const ElectromagData &d) { return config_code(d.extra.damping_time_code); }},
                                    [](ElectromagExpDevice &driver, const WriteValues &v) {
                                        return judge_write(driver.write_damping_time(v.code(0)).response, driver);
                                    })
           << ElectromagRows::alone({code_setting(QStringLiteral("empty_pipe_diagnostics"),
                                                  QStringLiteral("Диагностика пустой трубы"), on_off_codes()),
                                     [](const ElectromagData &d) { return config_code(d.extra.empty_pipe_diag); }},
                                    [](ElectromagExpDevice &driver, const WriteValues &v) {
                                        return judge_write(driver.write_empty_pipe_diag(v.code(0) != 0).response,
                                                           driver);
                                    })
           << ElectromagRows::alone({number_setting(QStringLiteral("k_factor"), QStringLiteral("К-фактор"), {},
                                                    ConfigGroup::Calibration),
                                     [](const ElectromagData &d) { return config_number(d.device_info.sensor_coeff); }},
                                    [](ElectromagExpDevice &driver, const WriteValues &v) {
                                        return judge_write(driver.write_sensor_coeff(v.number(0)), driver);
                                    });
    return make_config_family<ElectromagExpDevice>(writes, [](ElectromagExpDevice &driver) {
        const auto record = driver.read_tag();
        return record ? std::optional<QString>(record->tag) : std::nullopt;
    });
}
