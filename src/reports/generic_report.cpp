#include "reports/generic_report.h"

#include "reports/report_values.h"
#include "utils/dash.h"
#include "utils/number_text.h"

using namespace report;

namespace {

// A variable with its unit, as the device gives them; "—" when it gave none.
QString variable_text(const std::optional<double> &value, const std::optional<int> &unit)
{
    return value ? format_general6(*value) + QLatin1Char(' ') + unit_text(unit) : dash();
}

// The quality of a device variable (bits 7–6 of its status byte) in words.
QString variable_quality_text(quint8 status)
{
    switch (status >> 6) {
    case 3: return QStringLiteral("достоверно");
    case 2: return QStringLiteral("задано вручную");
    case 1: return QStringLiteral("неточно");
    default: return QStringLiteral("недостоверно");
    }
}

// "[Переменные прибора]", one line a variable; nothing when none was read.
QStringList device_variable_lines(const std::vector<DeviceVariable> &variables)
{
    if (variables.empty())
        return {};
    constexpr int not_used_unit = 250;
    QStringList lines{QString(), QStringLiteral("[Переменные прибора]")};
    for (const DeviceVariable &v : variables) {
        const QString value = v.unit == not_used_unit
                                  ? QStringLiteral("не используется")
                                  : QStringLiteral("%1 (%2)").arg(variable_text(v.value, v.unit),
                                                                  variable_quality_text(v.status));
        lines << QStringLiteral("Переменная %1: %2").arg(v.code).arg(value);
    }
    return lines;
}

} // namespace

QString generic_report_text(const QString &model, const GenericFullData &data, const QStringList &errors)
{
    const GenericFullData::DeviceInfo &info = data.device_info;
    const LiveReadings &values = data.current_values;
    const GenericFullData::Outputs &outputs = data.outputs;
    const QString unit = unit_text(outputs.unit_code);
    QStringList lines{QStringLiteral("[Информация о приборе]"),
                      QStringLiteral("Модель: ") + model,
                      QStringLiteral("Тег: ") + text_or_dash(info.tag),
                      QStringLiteral("Дескриптор: ") + text_or_dash(info.descriptor),
                      QStringLiteral("Дата: ") + (info.date ? date_text(*info.date) : dash()),
                      QStringLiteral("Длинная метка: ") + text_or_dash(info.long_tag),
                      QStringLiteral("Сообщение: ") + text_or_dash(info.message),
                      QString(),
                      QStringLiteral("[Показания прибора]"),
                      QStringLiteral("PV: ") + variable_text(values.pv, values.pv_unit),
                      QStringLiteral("SV: ") + variable_text(values.sv, values.sv_unit),
                      QStringLiteral("TV: ") + variable_text(values.tv, values.tv_unit),
                      QStringLiteral("QV: ") + variable_text(values.qv, values.qv_unit),
                      QStringLiteral("Ток петли: ") + (values.current ? format_fixed(*values.current, 3) + QStringLiteral(" мА") : dash())};
    lines << device_variable_lines(data.device_variables);
    lines << QStringList{QString(),
                      QStringLiteral("[Диапазон]"),
                      QStringLiteral("Нижняя граница (4 мА): %1 %2").arg(fixed_or_dash(outputs.min_flow, 3), unit),
                      QStringLiteral("Верхняя граница (20 мА): %1 %2").arg(fixed_or_dash(outputs.max_flow, 3), unit),
                      QStringLiteral("Демпфирование: %1 с").arg(fixed_or_dash(outputs.damping, 2)),
                      QStringLiteral("Передаточная функция: ")
                          + (outputs.transfer_function ? transfer_function_text(*outputs.transfer_function) : dash()),
                      QStringLiteral("Защита от записи: ")
                          + (outputs.write_protection ? write_protection_text(*outputs.write_protection) : dash())};
    lines << errors_section(errors);
    return joined_lines(lines);
}
