#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>

// The vortex meter's measuring modes: which medium it measures and whether it
// computes volume or mass flow. Codes 0 and 1 read the liquid branch of the
// medium parameters, every other code the gas branch (steam included).
const std::map<int, QString> &vortex_mode_labels();
const std::set<int> &vortex_liquid_modes();
const std::set<int> &vortex_volume_modes();
const std::set<int> &vortex_mass_modes();

// The mode of a label of the table, or nothing.
std::optional<int> vortex_mode_for_label(const QString &label);
