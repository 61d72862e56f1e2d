#pragma once

#include "devices/full_read_records.h"
#include "guis/generic_level.h"
#include "guis/reader_frame.h"
#include "guis/report_save_dialog.h"

#include <memory>

class CommissioningBlock;
class GenericDevice;
class GenericIdentityBlock;
class GenericRangeBlock;
class ReadingsBlock;

// The screen of a HART device of no family the program knows: its identity
// and its range (read only at the user level) and its live readings (PV, SV, TV, QV and the
// loop current in the units it gives, with the continuous reading). Every exchange is a
// universal or common-practice command.
class GenericReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    GenericReaderFrame(QWidget *parent, std::shared_ptr<GenericDevice> device);
    ~GenericReaderFrame() override;

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;

    GenericIdentityBlock *identity_block() const { return identity_; }
    GenericRangeBlock *range_block() const { return range_; }
    ReadingsBlock *readings_block() const override { return readings_; }

    std::shared_ptr<GenericDevice> device;

protected:
    // A screen that stacks the blocks itself, adding its own after these (the service level's).
    struct StackLater {};
    GenericReaderFrame(QWidget *parent, std::shared_ptr<GenericDevice> device, GenericLevel level, StackLater);
    void stack(const QList<QWidget *> &more);

    LogPane *log_;
    GenericIdentityBlock *identity_;
    ReadingsBlock *readings_;
    GenericRangeBlock *range_;
};

// The service level's: the user screen's blocks, the range written, «Пуско-наладка» (loop test,
// trim, the configuration-changed flag) and the full read with its report.
class GenericExpReaderFrame : public GenericReaderFrame {
    Q_OBJECT
public:
    GenericExpReaderFrame(QWidget *parent, std::shared_ptr<GenericDevice> device);

    bool offers_read_all_and_save() const override { return true; }
    void read_all_and_save() override;
    void end_fixed_current() override;

    CommissioningBlock *commissioning_block() const { return commissioning_; }

    // Where the report goes: the toolkit's save dialog unless replaced.
    ReportSaveDialog ask_save_path;

private:
    CommissioningBlock *commissioning_;
};
