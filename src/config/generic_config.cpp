/*
 * Builds the configuration row for GenericDevice from the shared identity and range writes plus
 * two settings of its own, damping and the transfer function. As with the other families, the
 * list's order decides the order of settings and of restore writes, and make_config_family turns
 * it into callbacks that cast the driver to GenericDevice before using it.
 */
#include "config/generic_config.h"

#include "config/shared_config_rows.h"
#include "devices/generic_device.h"

namespace {

using GenericRows = FamilyConfigRows<GenericDevice>;
using GenericData = GenericRows::Data;

} // namespace

ConfigFamily generic_config_family()
{
    // The date is taken from `device_info.date` and the tag block goes out through
    // write_tag_serial, so the shared helpers need no adapter.
    QList<GenericRows::Write> writes = identity_writes<GenericDevice>(
        QStringLiteral("Дескриптор"), tag_block_date<GenericData>, write_tag_serial_block<GenericDevice>);
    writes << range_config_write<GenericDevice>()
           << GenericRows::alone({number_setting(QStringLiteral("damping"), QStringLiteral("Демпфирование"),
                                                 QStringLiteral("с")),
                                  [](const GenericData &d) { return config_number(d.outputs.damping); }},
                                 [](GenericDevice &driver, const WriteValues &v) {
                                     // Damping is a plain number here with "с" as its fixed unit,
                                     // and no limit function is attached, so the setting itself
                                     // refuses no value.
                                     return judge_write(driver.write_damping(v.number(0)), driver);
                                 })
           << GenericRows::alone({code_setting(QStringLiteral("transfer_function"),
                                               QStringLiteral("Передаточная функция"), transfer_function_codes()),
                                  [](const GenericData &d) { return config_code(d.outputs.transfer_function); }},
                                 [](GenericDevice &driver, const WriteValues &v) {
                                     // Command 47 carries the table code unchanged.
                                     return judge_write(driver.write_command_47(v.code(0)), driver);
                                 });
    return make_config_family<GenericDevice>(writes, [](GenericDevice &driver) {
        const auto record = driver.read_tag();
        return record ? std::optional<QString>(record->tag) : std::nullopt;
    });
}
