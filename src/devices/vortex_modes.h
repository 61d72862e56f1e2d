#pragma once

#include "devices/code_tables.h"

#include <QString>
#include <optional>
#include <set>

// The vortex meter's measuring modes: which medium it measures and whether it
// computes volume or mass flow. Codes 0 and 1 use the liquid branch of the
// medium parameters, every other code the gas branch (steam included).
// Code to label, in code order.
const CodeTable &vortex_mode_labels();
const std::set<int> &vortex_volume_modes();
const std::set<int> &vortex_mass_modes();

// The mode of a label of the table, or nothing.
std::optional<int> vortex_mode_for_label(const QString &label);

// The medium values of the meter, in the order the screens show them.
enum class VortexMediumValue { LiquidDensity, GasDensity, Pressure, Temperature };

// Whether the meter computes a mode's flow with the value. Saturated steam
// needs its temperature or its pressure alone (the other and the density
// follow from the saturation line), superheated steam both; the volume flow
// of steam is what the meter measures, so it needs none of them. Without a
// mode, or for a code outside the table, every value: nothing tells which
// of them the meter uses.
bool vortex_mode_needs(std::optional<int> mode, VortexMediumValue value);

// Codes 4 to 7: the pressure and the temperature are the steam's.
bool vortex_steam_mode(std::optional<int> mode);

// The value's name in the mode: "Давление газа", in a steam mode "Давление пара".
QString vortex_medium_caption(VortexMediumValue value, std::optional<int> mode);
