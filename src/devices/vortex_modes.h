#pragma once

#include "devices/code_tables.h"

#include <QString>
#include <optional>
#include <set>

// The vortex meter's measuring modes: which medium it measures and whether it
// computes volume or mass flow. Codes 0 and 1 read the liquid branch of the
// medium parameters, every other code the gas branch (steam included).
// Code to label, in code order.
const CodeTable &vortex_mode_labels();
const std::set<int> &vortex_liquid_modes();
const std::set<int> &vortex_volume_modes();
const std::set<int> &vortex_mass_modes();

// The mode of a label of the table, or nothing.
std::optional<int> vortex_mode_for_label(const QString &label);
