#pragma once

#include "guis/reader_frame.h"

#include <memory>

class ReadingsBlock;
class VortexDevice;
class VortexIdentityBlock;
class VortexMediaBlock;
class VortexOutputsBlock;

// The vortex flowmeter's user screen: identity and tag, live readings, the
// range with its volume- or mass-flow unit list and the damping, the medium
// block, and the log pane.
class VortexReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    VortexReaderFrame(QWidget *parent, std::shared_ptr<VortexDevice> device);
    ~VortexReaderFrame() override;

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    // Information, readings, medium, then the outputs unless the medium read
    // has already read them; one block per turn of the event loop.
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;

    VortexIdentityBlock *identity_block() const { return identity_; }
    ReadingsBlock *readings_block() const override { return readings_; }
    VortexOutputsBlock *outputs_block() const { return outputs_; }
    VortexMediaBlock *media_block() const { return media_; }

    std::shared_ptr<VortexDevice> device;

private:
    LogPane *log_;
    VortexIdentityBlock *identity_;
    ReadingsBlock *readings_;
    VortexOutputsBlock *outputs_;
    VortexMediaBlock *media_;
};
