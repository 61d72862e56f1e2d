#include "devices/vortex_modes.h"

const CodeTable &vortex_mode_labels()
{
    static const CodeTable labels{
        {0, QStringLiteral("Жидкость, объёмный расход")},
        {1, QStringLiteral("Жидкость, массовый расход")},
        {2, QStringLiteral("Газ, объёмный расход")},
        {3, QStringLiteral("Газ, массовый расход")},
        {4, QStringLiteral("Пар, объёмный расход")},
        {5, QStringLiteral("Пар (P/T), массовый расход")},
        {6, QStringLiteral("Пар насыщенный (T), массовый расход")},
        {7, QStringLiteral("Пар насыщенный (P), массовый расход")},
    };
    return labels;
}

const std::set<int> &vortex_volume_modes()
{
    static const std::set<int> modes{0, 2, 4};
    return modes;
}

const std::set<int> &vortex_mass_modes()
{
    static const std::set<int> modes{1, 3, 5, 6, 7};
    return modes;
}

std::optional<int> vortex_mode_for_label(const QString &label)
{
    for (const auto &[code, text] : vortex_mode_labels()) {
        if (text == label)
            return code;
    }
    return std::nullopt;
}

bool vortex_mode_needs(std::optional<int> mode, VortexMediumValue value)
{
    using V = VortexMediumValue;
    switch (mode.value_or(-1)) {
    case 0:
    case 1: return value == V::LiquidDensity;
    case 2:
    case 3: return value != V::LiquidDensity;
    case 4: return false;
    case 5: return value == V::Pressure || value == V::Temperature;
    case 6: return value == V::Temperature;
    case 7: return value == V::Pressure;
    default: return true;
    }
}

bool vortex_steam_mode(std::optional<int> mode)
{
    return mode && *mode >= 4 && *mode <= 7;
}

QString vortex_medium_caption(VortexMediumValue value, std::optional<int> mode)
{
    const bool steam = vortex_steam_mode(mode);
    switch (value) {
    case VortexMediumValue::LiquidDensity: return QStringLiteral("Плотность жидкости");
    case VortexMediumValue::GasDensity: return QStringLiteral("Плотность газа");
    case VortexMediumValue::Pressure: return steam ? QStringLiteral("Давление пара") : QStringLiteral("Давление газа");
    case VortexMediumValue::Temperature:
        return steam ? QStringLiteral("Температура пара") : QStringLiteral("Температура газа");
    }
    return QString();
}
