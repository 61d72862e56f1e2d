#pragma once

#include "devices/full_read_records.h"
#include "guis/block_frame.h"
#include "reports/live_reading_rows.h"

#include <functional>

class BaseDevice;
class LogPane;
class ReadingsTable;

// "Показания прибора": the live readings of command 3 in a table, as rows
// the meter's screen chooses.
class ReadingsBlock : public BlockFrame {
    Q_OBJECT
public:
    using Rows = std::function<LiveReadingRows(const LiveReadings &)>;

    ReadingsBlock(BaseDevice &device, LogPane *log, HeaderButtons buttons, int rows_high, Rows rows,
                  QWidget *parent = nullptr);

    void read_current_values();
    // Empties the table and shows the rows of the values there; a value that
    // cannot be shown ends the rows there.
    void show_values(const LiveReadings &values);

    ReadingsTable *table() const { return table_; }

private:
    BaseDevice &device_;
    LogPane *log_;
    Rows rows_;
    ReadingsTable *table_ = nullptr;
};
