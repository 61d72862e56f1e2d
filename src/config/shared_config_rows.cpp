#include "config/shared_config_rows.h"

#include "devices/range_write.h"
#include "devices/value_limits.h"
#include "utils/unit_utils.h"

ConfigSetting text_setting(const QString &key, const QString &label, int max_chars, TextCharset charset)
{
    return {key, ConfigGroup::Identity, label, ConfigSetting::Text, max_chars, charset, {}, {}, {}, nullptr};
}

ConfigSetting date_setting()
{
    return {QStringLiteral("date"), ConfigGroup::Identity, QStringLiteral("Дата"), ConfigSetting::Date, 0, {}, {}, {}, {},
            nullptr};
}

ConfigSetting number_setting(const QString &key, const QString &label, const QString &fixed_unit, ConfigGroup group,
                             std::optional<QString> (*refusal)(double))
{
    return {key, group, label, ConfigSetting::Number, 0, {}, {}, fixed_unit, {}, refusal};
}

ConfigSetting code_setting(const QString &key, const QString &label, const CodeTable &table, const QString &unit)
{
    const auto words = [&table, unit](int c) {
        const QString text = code_text(table, c);
        return unit.isEmpty() || !table.count(c) ? text : text + QLatin1Char(' ') + unit;
    };
    const auto known = [&table](int c) { return table.count(c) > 0; };
    return {key, ConfigGroup::Configuration, label, ConfigSetting::Code, 0, {}, words, {}, known, nullptr};
}

ConfigSetting range_unit_setting()
{
    return {QStringLiteral("range_unit"), ConfigGroup::Configuration, QStringLiteral("Единица диапазона"),
            ConfigSetting::Code, 0, {}, get_unit_name, {}, unit_code_known, nullptr};
}

ConfigSetting range_lower_setting()
{
    return number_setting(QStringLiteral("range_lower"), QStringLiteral("Нижняя граница диапазона"));
}

ConfigSetting range_upper_setting()
{
    return number_setting(QStringLiteral("range_upper"), QStringLiteral("Верхняя граница диапазона"), {},
                          ConfigGroup::Configuration, upper_range_refusal);
}

WriteReport write_config_range(BaseDevice &driver, const WriteValues &values, const UnitChangeWait &wait)
{
    const int unit = values.code(0);
    std::optional<int> unit_before;
    if (const auto held = values.held(0))
        if (const int *code = std::get_if<int>(&held->value))
            unit_before = *code;
    // The file's lower range goes with the upper one, as command 35 carries both; 0 when neither the
    // file nor the meter has one.
    const std::optional<ConfigValue> lower = values.find(1);
    const double *lower_range = lower ? std::get_if<double>(&lower->value) : nullptr;
    const RangeWrite range =
        write_range_in_unit(driver, unit, values.number(2), wait, unit_before, lower_range ? *lower_range : 0.0,
                            UnitWrite::Always);
    if (!range.unit.applied())
        return {range.unit, QStringLiteral("Единица диапазона"), {}};
    QStringList notes;
    if (range.range->applied() && range.unit.kind == WriteOutcome::DoneWithWarning)
        notes << QStringLiteral("⚠️ Единица диапазона: %1").arg(range.unit.reason);
    if (range.half_done())
        notes << QStringLiteral("⚠️ Единица диапазона сменилась на «%1», а диапазон не записан").arg(get_unit_name(unit));
    return {*range.range, {}, notes};
}
