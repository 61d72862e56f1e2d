#pragma once

#include "guis/block_frame.h"

class ElectromagFamilyDevice;
class LogPane;
class ReadingsTable;
struct LiveValues;

// "Показания прибора" of the electromagnetic screens: flow rate, the two
// totals, their difference and the loop current from command 3.
class ElectromagReadingsBlock : public BlockFrame {
    Q_OBJECT
public:
    ElectromagReadingsBlock(ElectromagFamilyDevice &device, LogPane *log, HeaderButtons buttons,
                            QWidget *parent = nullptr);

    void read_current_values();
    // Empties the table and shows the values.
    void show_values(const LiveValues &values);

    ReadingsTable *table() const { return table_; }

private:
    ElectromagFamilyDevice &device_;
    LogPane *log_;
    ReadingsTable *table_;
};
