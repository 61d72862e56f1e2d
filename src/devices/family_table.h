#pragma once

#include "devices/driver_class.h"

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>

// What one layer keeps of each meter family (its screens, its configuration
// settings, its readings), one row per family. The built-in families are
// there from the start; another family adds its row before the first port
// opens, from its own files, and every part of the program that asks the
// table then takes it.
template <class Row>
class FamilyTable {
public:
    FamilyTable(std::initializer_list<std::pair<const DriverClass, Row>> rows) : rows_(rows) {}

    // Adds the family's row, or replaces the row it had.
    void add(DriverClass family, Row row) { rows_.insert_or_assign(family, std::move(row)); }

    // The family's row; nothing for a family that has none.
    const Row *find(DriverClass family) const
    {
        const auto it = rows_.find(family);
        return it != rows_.end() ? &it->second : nullptr;
    }

    // The family's row; a family without one is a fault of the program.
    const Row &at(DriverClass family) const
    {
        if (const Row *row = find(family))
            return *row;
        throw std::logic_error("meter family without a row: " + family.key().toStdString());
    }

    const std::map<DriverClass, Row> &rows() const { return rows_; }

private:
    std::map<DriverClass, Row> rows_;
};
