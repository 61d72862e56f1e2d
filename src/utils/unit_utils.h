#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// HART engineering unit codes (one byte on the wire) and their Russian labels.

// The fixed table of unit codes and labels in its defined order; each code
// appears once, but a few labels stand under two codes.
const std::vector<std::pair<int, QString>> &unit_map();

// The label of a code, or "неизвестно ({code})" for a code the table lacks.
QString get_unit_name(int code);

// Whether the table holds the code.
bool unit_code_known(int code);

// The code of a label. Where a label stands under two codes the later one in
// table order wins ("н.м³/ч" gives 188, "н.м³/мин" 189, "н.м³" 172).
std::optional<int> unit_code_for_label(const QString &label);

// Named lists of unit codes in display order, as the drivers offer them to the
// screens. Groups of the same name hold the same codes in every driver family.
using UnitGroups = std::vector<std::pair<QString, std::vector<int>>>;

// flow, emflow, volume, mass, temp, current.
const UnitGroups &electromag_unit_groups();

// flow, emflow, vortexflow, vortexmassflow, volume, mass, temp, current.
const UnitGroups &vortex_unit_groups();

// The labels of a group's codes in order, codes without a label skipped; an
// empty list for a group that `groups` does not hold.
QStringList unit_names(const UnitGroups &groups, const QString &group);
