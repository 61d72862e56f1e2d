#pragma once

#include "devices/full_read_records.h"
#include "guis/block_frame.h"

class ChoiceBox;
class ElectromagFamilyDevice;
class LogPane;
class QLineEdit;

// "Дополнительные параметры" of the electromagnetic screens: damping time,
// flow direction, low-flow cut-off and empty-pipe diagnostics (byte slots 0,
// 3 and 5, float slot 2). A write sends only what differs from the instrument.
class ElectromagExtraBlock : public BlockFrame {
    Q_OBJECT
public:
    ElectromagExtraBlock(ElectromagFamilyDevice &device, LogPane *log, HeaderButtons buttons,
                         QWidget *parent = nullptr);

    void read_extra_params();
    void write_extra_params();
    // Shows what a full read gave; the rest keeps what it showed. Here only
    // direction code 1 is "обратное" (the block read: only 0 is "прямое").
    void show_full_read(const ElectromagFullData::Extra &extra);

    ChoiceBox *damping_box() const { return damping_box_; }
    ChoiceBox *direction_box() const { return direction_box_; }
    QLineEdit *cutoff_entry() const { return cutoff_entry_; }
    ChoiceBox *empty_pipe_box() const { return empty_pipe_box_; }

private:
    ElectromagFamilyDevice &device_;
    LogPane *log_;
    ChoiceBox *damping_box_;
    ChoiceBox *direction_box_;
    QLineEdit *cutoff_entry_;
    ChoiceBox *empty_pipe_box_;
};
