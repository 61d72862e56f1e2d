#pragma once

#include "guis/block_frame.h"

#include <QVariantMap>
#include <memory>

class ElectromagFamilyDevice;
class LogPane;
class MonitorPanel;
class ReadingsTable;

// "Показания прибора" of the electromagnetic screens: flow rate, the two
// totals, their difference and the loop current from command 3, read once or
// continuously with a chart (MonitorPanel).
class ElectromagReadingsBlock : public BlockFrame {
    Q_OBJECT
public:
    ElectromagReadingsBlock(std::shared_ptr<ElectromagFamilyDevice> device, LogPane *log, HeaderButtons buttons,
                            QWidget *parent = nullptr);

    void read_current_values();
    // Empties the table and shows the values present in a command-3 record,
    // in the block's order; a value that cannot be shown ends the rows there.
    void show_values(const QVariantMap &values);

    ReadingsTable *table() const { return table_; }
    MonitorPanel *monitor() const { return monitor_; }

private:
    std::shared_ptr<ElectromagFamilyDevice> device_;
    LogPane *log_;
    ReadingsTable *table_;
    MonitorPanel *monitor_;
};
