#include "reports/report_values.h"

#include "utils/number_text.h"
#include "utils/unit_utils.h"
#include "utils/dash.h"

namespace report {

QString unit_text(std::optional<int> code)
{
    return code ? get_unit_name(*code) : dash();
}

QString switch_text(std::optional<int> code, const QString &one, const QString &other)
{
    if (!code)
        return dash();
    return *code == 1 ? one : other;
}

QString text_or_dash(const std::optional<QString> &text)
{
    return text.value_or(dash());
}

QString fixed_or_dash(std::optional<double> value, int decimals)
{
    return value ? format_fixed(*value, decimals) : dash();
}

QStringList errors_section(const QStringList &errors)
{
    if (errors.isEmpty())
        return {};
    return QStringList{QString(), QStringLiteral("[Ошибки чтения]")} + errors;
}

QString joined_lines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

} // namespace report
