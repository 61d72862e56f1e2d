#include "reports/report_values.h"

#include "utils/unit_utils.h"

#include <cmath>
#include <limits>

namespace report {

std::optional<QVariant> value_of(const QVariantMap &record, const QString &key)
{
    const auto it = record.constFind(key);
    if (it == record.constEnd() || !it->isValid())
        return std::nullopt;
    return *it;
}

std::optional<double> number_of(const QVariantMap &record, const QString &key)
{
    const auto value = value_of(record, key);
    if (!value)
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value->toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<int> code_of(const QVariantMap &record, const QString &key)
{
    const auto number = number_of(record, key);
    if (!number || std::floor(*number) != *number || *number < std::numeric_limits<int>::min()
        || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString unit_of(const QVariantMap &record, const QString &key)
{
    const auto code = code_of(record, key);
    return code ? get_unit_name(*code) : QStringLiteral("—");
}

QString switch_text(const QVariantMap &record, const QString &key, const QString &one, const QString &other)
{
    if (!value_of(record, key))
        return QStringLiteral("—");
    return code_of(record, key) == 1 ? one : other;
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
