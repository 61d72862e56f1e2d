#pragma once

#include "config/family_config_rows.h"
#include "devices/code_tables.h"
#include "devices/range_write.h"

// What the families' configurations share: how a setting is described, the
// identity texts and the range. Both full reads keep the identity texts in
// `device_info` and the range in `outputs`.

ConfigSetting text_setting(const QString &key, const QString &label, int max_chars,
                           TextCharset charset = TextCharset::PackedAscii);
ConfigSetting date_setting();
ConfigSetting number_setting(const QString &key, const QString &label, const QString &fixed_unit = {},
                             ConfigGroup group = ConfigGroup::Configuration,
                             std::optional<QString> (*refusal)(double) = nullptr);
// A code of one of the meter's tables, the one its screen offers in a drop-down;
// `unit` follows the code's words ("с").
ConfigSetting code_setting(const QString &key, const QString &label, const CodeTable &table,
                           const QString &unit = {});

// The range unit, the lower and the upper range: the unit, `wait`, then the
// upper range in it (values 0, 1 and 2 of the range write).
ConfigSetting range_unit_setting();
ConfigSetting range_lower_setting();
ConfigSetting range_upper_setting();
WriteReport write_config_range(BaseDevice &driver, const WriteValues &values, const UnitChangeWait &wait);

// The tag block of a driver that writes it with write_tag_serial, the date
// as its full read has it (`device_info.date`, a DayMonthYear).
template <class Driver>
WriteOutcome write_tag_serial_block(Driver &driver, const QString &tag, const QString &descriptor,
                                    std::optional<DayMonthYear> date)
{
    return judge_write(driver.write_tag_serial(tag, descriptor, date), driver);
}
template <class Data>
std::optional<ConfigValue> tag_block_date(const Data &d)
{
    return d.device_info.date ? std::optional<ConfigValue>(ConfigValue{*d.device_info.date, std::nullopt})
                              : std::nullopt;
}

// Tag, descriptor and date go in one command (18), written by `tag_block`;
// the message and the long tag each in their own. `date` is where the
// family's full read has the date.
template <class Driver>
QList<typename FamilyConfigRows<Driver>::Write> identity_writes(
    const QString &descriptor_label,
    std::function<std::optional<ConfigValue>(const typename FamilyConfigRows<Driver>::Data &)> date,
    std::function<WriteOutcome(Driver &, const QString &tag, const QString &descriptor,
                               std::optional<DayMonthYear> date)>
        tag_block)
{
    using Rows = FamilyConfigRows<Driver>;
    using Data = typename Rows::Data;
    const auto tag_block_write = [tag_block](Driver &driver, const WriteValues &values,
                                             const UnitChangeWait &) {
        const QString tag = values.text(0);
        const QString descriptor = values.text(1);
        return WriteReport{tag_block(driver, tag, descriptor, values.date(2)), {}, {}};
    };
    return {{QStringLiteral("Тег, дескриптор и дата"),
             {{text_setting(QStringLiteral("tag"), QStringLiteral("Тег"), 8),
               [](const Data &d) { return config_text(d.device_info.tag); }},
              {text_setting(QStringLiteral("descriptor"), descriptor_label, 16),
               [](const Data &d) { return config_text(d.device_info.descriptor); }},
              {date_setting(), date}},
             tag_block_write,
             {}},
            Rows::alone({text_setting(QStringLiteral("message"), QStringLiteral("Сообщение"), 32),
                         [](const Data &d) { return config_text(d.device_info.message); }},
                        [](Driver &driver, const WriteValues &values) {
                            return judge_write(driver.write_message(values.text(0)), driver);
                        }),
            Rows::alone({text_setting(QStringLiteral("long_tag"), QStringLiteral("Длинная метка"), 32,
                                      TextCharset::PrintableAscii),
                         [](const Data &d) { return config_text(d.device_info.long_tag); }},
                        [](Driver &driver, const WriteValues &values) {
                            return judge_write(driver.write_long_tag(values.text(0)), driver);
                        })};
}

// The range's one write; its numbers are given only with their unit.
// `refused_after_previous` as in ConfigWrite.
template <class Driver>
typename FamilyConfigRows<Driver>::Write range_config_write(const QString &refused_after_previous = {})
{
    using Data = typename FamilyConfigRows<Driver>::Data;
    return {QStringLiteral("Диапазон"),
            {{range_unit_setting(), [](const Data &d) { return config_code(d.outputs.unit_code); }},
             {range_lower_setting(),
              [](const Data &d) {
                  return d.outputs.unit_code ? config_number(d.outputs.min_flow, d.outputs.unit_code) : std::nullopt;
              }},
             {range_upper_setting(),
              [](const Data &d) {
                  return d.outputs.unit_code ? config_number(d.outputs.max_flow, d.outputs.unit_code) : std::nullopt;
              }}},
            [](Driver &driver, const WriteValues &values, const UnitChangeWait &wait) {
                return write_config_range(driver, values, wait);
            },
            refused_after_previous};
}
