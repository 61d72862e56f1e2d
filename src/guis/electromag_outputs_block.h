#pragma once

#include "devices/full_read_records.h"
#include "devices/range_write.h"
#include "guis/block_frame.h"

#include <functional>
#include <optional>

class ChoiceBox;
class ElectromagFamilyDevice;
class LogPane;
class QLineEdit;
class ScreenSink;

// "Выходные сигналы" of the electromagnetic screens: the measuring range with
// its unit (commands 15, 44, 35) and the pulse weight (byte slot 4).
class ElectromagOutputsBlock : public BlockFrame {
    Q_OBJECT
public:
    ElectromagOutputsBlock(ElectromagFamilyDevice &device, LogPane *log, HeaderButtons buttons,
                           QWidget *parent = nullptr);

    void read_main_outputs();
    void read_settings();
    void read_output_params();
    void write_main_outputs();
    void write_settings();
    void write_output_params();

    // Shows the label of a range unit code the instrument reported; a label
    // that stands for two codes keeps the code it was read with.
    void show_unit(int unit_code);
    // Shows what a full read gave: the unit, the upper range and a non-empty
    // pulse weight text; the rest keeps what it showed.
    void show_full_read(const ElectromagFullData::Outputs &outputs);

    // The pause between a new range unit and the range in it
    // (wait_for_unit_change unless replaced).
    UnitChangeWait wait_after_unit_change;

    QLineEdit *lower_range_entry() const { return lower_range_; }
    QLineEdit *upper_range_entry() const { return upper_range_; }
    ChoiceBox *unit_box() const { return unit_box_; }
    ChoiceBox *pulse_price_box() const { return pulse_price_box_; }

private:
    // Each a job's work, made on the GUI thread: the reads and writes of the
    // range and the pulse weight, told through `sink`; the fields change
    // through it too. A write's work is nothing when its fields are refused
    // (said at once) or unchanged.
    std::function<void()> range_read(const ScreenSink &sink);
    std::function<void()> pulse_read(const ScreenSink &sink);
    std::function<void()> range_write(const ScreenSink &sink);
    std::function<void()> pulse_write(const ScreenSink &sink);

    ElectromagFamilyDevice &device_;
    LogPane *log_;
    QLineEdit *lower_range_;
    QLineEdit *upper_range_;
    ChoiceBox *unit_box_;
    ChoiceBox *pulse_price_box_;
    std::optional<int> held_unit_;   // the range unit the meter holds, as last read or written
};
