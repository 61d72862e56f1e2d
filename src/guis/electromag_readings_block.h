#pragma once

#include "guis/block_frame.h"

#include "devices/full_read_records.h"

class ElectromagFamilyDevice;
class LogPane;
class ReadingsTable;

// "Показания прибора" of the electromagnetic screens: flow rate, the two
// totals, their difference and the loop current from command 3.
class ElectromagReadingsBlock : public BlockFrame {
    Q_OBJECT
public:
    ElectromagReadingsBlock(ElectromagFamilyDevice &device, LogPane *log, HeaderButtons buttons,
                            QWidget *parent = nullptr);

    void read_current_values();
    // Empties the table and shows the values there, in the block's order; a
    // value that cannot be shown ends the rows there.
    void show_values(const LiveReadings &values);

    ReadingsTable *table() const { return table_; }

private:
    ElectromagFamilyDevice &device_;
    LogPane *log_;
    ReadingsTable *table_;
};
