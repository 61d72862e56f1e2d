#pragma once

#include "devices/device_records.h"
#include "devices/full_read_records.h"
#include "guis/block_frame.h"

class BaseDevice;
class LogPane;
class QLineEdit;

// «Диапазон» of a HART device of no family the program knows, read only: the
// range of the 4–20 mA output in the unit the device gives, its damping,
// transfer function and write protection (command 15).
class GenericRangeBlock : public BlockFrame {
    Q_OBJECT
public:
    GenericRangeBlock(BaseDevice &device, LogPane *log, QWidget *parent = nullptr);

    // Command 15; one line for what came, or why nothing did.
    void read_range();
    // A full read's values; «—» for what it did not give.
    void show_full_read(const GenericFullData::Outputs &outputs);

    QLineEdit *upper_entry() const { return upper_; }

private:
    void show(const GenericFullData::Outputs &outputs);

    BaseDevice &device_;
    LogPane *log_;
    QLineEdit *unit_;
    QLineEdit *lower_;
    QLineEdit *upper_;
    QLineEdit *damping_;
    QLineEdit *transfer_;
    QLineEdit *protection_;
};
