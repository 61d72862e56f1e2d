#include "utils/number_text.h"
#include "utils/dash.h"

#include <cfloat>
#include <cmath>

std::optional<double> parse_number(const QString &text)
{
    QString typed = text.trimmed();
    // One comma stands for the decimal point; a comma beside a point or a
    // second comma (a thousands separator, "1,2.3") leaves the text no number.
    if (typed.contains(QLatin1Char(','))) {
        if (typed.count(QLatin1Char(',')) > 1 || typed.contains(QLatin1Char('.')))
            return std::nullopt;
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double value = typed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parse_instrument_number(const QString &text)
{
    const auto value = parse_number(text);
    if (!value || std::fabs(*value) > FLT_MAX)
        return std::nullopt;
    return value;
}

std::optional<double> number_from(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return parse_number(value.toString());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString format_fixed(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : dash();
}

QString format_general6(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 6) : dash();
}

QString exact_float_text(double value, const QString &preferred)
{
    if (!std::isfinite(value))
        return dash();
    const auto same_float = [value](const QString &text) {
        const std::optional<double> back = parse_number(text);
        return back && static_cast<float>(*back) == static_cast<float>(value);
    };
    if (same_float(preferred))
        return preferred;
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(value, 'g', digits);
        if (same_float(text))
            return text;
    }
    return QString::number(value, 'g', 9);
}
