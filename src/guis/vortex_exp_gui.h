#pragma once

#include "devices/full_read_records.h"
#include "guis/reader_frame.h"
#include "guis/report_save_dialog.h"

#include <memory>

class CommissioningBlock;
class ReadingsBlock;
class VortexExpDevice;
class VortexExpIdentityBlock;
class VortexMediaBlock;
class VortexOutputsBlock;

// The vortex flowmeter's service screen: an information block in which the
// tag with the descriptor (the factory number), the long tag and the message
// are each read and written on their own; the user screen's readings,
// outputs and medium blocks; «Пуско-наладка» (loop test, trim, the
// configuration-changed flag); the full read with its report file.
class VortexExpReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    VortexExpReaderFrame(QWidget *parent, std::shared_ptr<VortexExpDevice> device);
    ~VortexExpReaderFrame() override;

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    // As the user screen's, with this screen's information block.
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;
    bool offers_read_all_and_save() const override { return true; }
    // The full read: fills the screen, asks where to save and writes the report.
    void read_all_and_save() override;
    void end_fixed_current() override;

    // Puts the values of a full read's `data` into the screen; writes no line.
    void _apply_read_all_data(const VortexFullData &data);
    static QString _format_read_all_text(const VortexFullData &data, const QStringList &errors);

    VortexExpIdentityBlock *identity_block() const { return identity_; }
    ReadingsBlock *readings_block() const override { return readings_; }
    VortexOutputsBlock *outputs_block() const { return outputs_; }
    VortexMediaBlock *media_block() const { return media_; }

    CommissioningBlock *commissioning_block() const { return commissioning_; }

    // Where the report goes: the toolkit's save dialog unless replaced.
    ReportSaveDialog ask_save_path;

    std::shared_ptr<VortexExpDevice> device;

private:
    LogPane *log_;
    VortexExpIdentityBlock *identity_;
    ReadingsBlock *readings_;
    VortexOutputsBlock *outputs_;
    VortexMediaBlock *media_;
    CommissioningBlock *commissioning_;
};
