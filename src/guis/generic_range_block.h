#pragma once

#include "devices/device_records.h"
#include "devices/full_read_records.h"
#include "devices/range_write.h"
#include "guis/block_frame.h"
#include "guis/generic_level.h"

#include <functional>
#include <optional>

class ChoiceBox;
class GenericDevice;
class LogPane;
class QLineEdit;
class ScreenSink;

// «Диапазон» of a HART device of no family the program knows: the range of
// the 4–20 mA output in the unit the device gives, its damping, transfer
// function and write protection (command 15). At the service level the unit
// (command 44), the lower and upper range values (35), the damping (34) and
// the transfer function (47) are written, each only when the user changed it;
// the write protection stays read only.
class GenericRangeBlock : public BlockFrame {
    Q_OBJECT
public:
    GenericRangeBlock(GenericDevice &device, LogPane *log, GenericLevel level, QWidget *parent = nullptr);

    // Command 15; one line for what came, or why nothing did.
    void read_range();
    // What the user changed, each write judged from its reply, then command 15 again.
    void write_range();
    // A full read's values; «—» for what it did not give.
    void show_full_read(const GenericFullData::Outputs &outputs);

    // The pause between a new range unit and the range in it
    // (wait_for_unit_change unless replaced).
    UnitChangeWait wait_after_unit_change;

    ChoiceBox *unit_box() const { return unit_; }
    QLineEdit *lower_entry() const { return lower_; }
    QLineEdit *upper_entry() const { return upper_; }
    QLineEdit *damping_entry() const { return damping_; }
    ChoiceBox *transfer_box() const { return transfer_; }
    QLineEdit *protection_entry() const { return protection_; }

private:
    void show(const GenericFullData::Outputs &outputs);
    // Jobs' work, made on the GUI thread: command 15 into the fields, and the
    // write of what the user changed, told through `sink` (nothing when the
    // fields are refused, said at once, or unchanged).
    std::function<void()> range_read();
    std::function<void()> changes_write(const ScreenSink &sink);
    // One write each, judged from its reply; `held` is the value as last read.
    static void write_damping(GenericDevice &device, const ScreenSink &sink, double seconds,
                              const std::optional<QString> &held);
    static void write_transfer_function(GenericDevice &device, const ScreenSink &sink, int code,
                                        const std::optional<QString> &held);

    GenericDevice &device_;
    LogPane *log_;
    ChoiceBox *unit_;
    QLineEdit *lower_;
    QLineEdit *upper_;
    QLineEdit *damping_;
    ChoiceBox *transfer_;
    QLineEdit *protection_;
    std::optional<int> held_unit_;   // the range unit the device holds, as last read or written
};
