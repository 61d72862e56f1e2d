#pragma once

#include "guis/reader_frame.h"

#include <memory>

class ElectromagDevice;
class ElectromagExtraBlock;
class ElectromagIdentityBlock;
class ElectromagOutputsBlock;
class ReadingsBlock;

// The electromagnetic flowmeter's screen at the user level: identity and tag,
// live readings, outputs and extra parameters, each block with its own read
// and write, and the screen's log.
class ElectromagReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    ElectromagReaderFrame(QWidget *parent, std::shared_ptr<ElectromagDevice> device);
    ~ElectromagReaderFrame() override;

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    // Identity, outputs and extra parameters; the live readings on request only.
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;

    ElectromagIdentityBlock *identity_block() const { return identity_; }
    ReadingsBlock *readings_block() const override { return readings_; }
    ElectromagOutputsBlock *outputs_block() const { return outputs_; }
    ElectromagExtraBlock *extra_block() const { return extra_; }

    std::shared_ptr<ElectromagDevice> device;

private:
    LogPane *log_;
    ElectromagIdentityBlock *identity_;
    ReadingsBlock *readings_;
    ElectromagOutputsBlock *outputs_;
    ElectromagExtraBlock *extra_;
};
