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

const std::set<int> &vortex_liquid_modes()
{
    static const std::set<int> modes{0, 1};
    return modes;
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
