#pragma once

#include "devices/full_read_records.h"
#include "guis/block_frame.h"
#include "monitor/monitor_csv.h"
#include "reports/live_reading_rows.h"

#include <functional>
#include <memory>

class BaseDevice;
class LogPane;
class MonitorPanel;
class ReadingsTable;

// "Показания прибора": the live readings of command 3 in a table, as rows
// the meter's screen chooses, read once or continuously with a chart
// (MonitorPanel, whose CSV has the meter's `columns`).
class ReadingsBlock : public BlockFrame {
    Q_OBJECT
public:
    using Rows = std::function<LiveReadingRows(const LiveReadings &)>;

    ReadingsBlock(std::shared_ptr<BaseDevice> device, LogPane *log, HeaderButtons buttons, int rows_high, Rows rows,
                  QList<LiveColumn> columns, QWidget *parent = nullptr);

    // Reads command 3 as a job on the port (guis/port_job.h) and shows it.
    void read_current_values();
    // Empties the table and shows the rows of the values there; a value that
    // cannot be shown ends the rows there. While the latest reply of the
    // handler under way has a fault bit (the screen's log knows), a first row
    // "⚠️ Прибор сообщает" says the fault bits in words; so does a sample of
    // the continuous reading whose reply had one.
    void show_values(const LiveReadings &values);

    // Adds to what command 3 gave, for the read of the block's button (not the
    // continuous reading's samples): the generic screen's percent of range.
    // Called on the port's thread, within the read's job.
    std::function<void(LiveReadings &values)> more_readings;

    ReadingsTable *table() const { return table_; }
    MonitorPanel *monitor() const { return monitor_; }

private:
    void show_rows(const LiveReadings &values, quint8 faults);

    std::shared_ptr<BaseDevice> device_;
    LogPane *log_;
    Rows rows_;
    ReadingsTable *table_ = nullptr;
    MonitorPanel *monitor_ = nullptr;
};
