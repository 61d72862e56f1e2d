#include "devices/value_limits.h"

std::optional<QString> upper_range_refusal(double upper)
{
    if (upper > 0)
        return std::nullopt;
    return QStringLiteral("Верхний предел должен быть > 0");
}

std::optional<QString> damping_time_refusal(double seconds)
{
    if (seconds >= 0)
        return std::nullopt;
    return QStringLiteral("Время демпфирования не может быть отрицательным");
}
