#pragma once

#include "devices/full_read_records.h"
#include "guis/reader_frame.h"
#include "guis/report_save_dialog.h"

#include <memory>

class ElectromagExpDevice;
class ElectromagExpIdentityBlock;
class ElectromagExtraBlock;
class ElectromagOutputsBlock;
class CommissioningBlock;
class ReadingsBlock;

// The electromagnetic flowmeter's screen at the service level: the identity
// block with its own read and write for the tag with the descriptor, the long
// tag, the message and the sensor coefficient; the user screen's live
// readings, outputs and extra parameter blocks; «Пуско-наладка» (loop test,
// trim, the configuration-changed flag); the full read with its report.
class ElectromagExpReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    ElectromagExpReaderFrame(QWidget *parent, std::shared_ptr<ElectromagExpDevice> device);
    ~ElectromagExpReaderFrame() override;

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    // Identity, live readings, outputs and extra parameters.
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;
    bool offers_read_all_and_save() const override { return true; }
    void read_all_and_save() override;
    void end_fixed_current() override;

    // Puts the values of a full read's `data` into the screen; writes no line.
    void _apply_read_all_data(const ElectromagFullData &data);
    // The report of a full read with the identity block as shown now.
    QString _format_read_all_text(const ElectromagFullData &data, const QStringList &errors) const;

    ElectromagExpIdentityBlock *identity_block() const { return identity_; }
    ReadingsBlock *readings_block() const override { return readings_; }
    ElectromagOutputsBlock *outputs_block() const { return outputs_; }
    ElectromagExtraBlock *extra_block() const { return extra_; }

    CommissioningBlock *commissioning_block() const { return commissioning_; }

    // Where the report goes: the toolkit's save dialog unless replaced.
    ReportSaveDialog ask_save_path;

    std::shared_ptr<ElectromagExpDevice> device;

private:
    LogPane *log_;
    ElectromagExpIdentityBlock *identity_;
    ReadingsBlock *readings_;
    ElectromagOutputsBlock *outputs_;
    ElectromagExtraBlock *extra_;
    CommissioningBlock *commissioning_;
};
