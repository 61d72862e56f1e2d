#pragma once

#include "guis/reader_frame.h"

#include <memory>

class BlockFrame;
class ElectromagDevice;
class ElectromagExtraBlock;
class ElectromagOutputsBlock;
class ElectromagReadingsBlock;
class PictureLabel;
class QLabel;
class QLineEdit;

// What the identity block shows; an empty text shows as "—".
struct ShownIdentity {
    QString model;
    QString device_id;
    QString sensor_coeff;
    QString tag;
};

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
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;

    void update_device_info(const ShownIdentity &info);
    void write_tag();
    void read_current_values();
    void read_main_outputs();
    void write_main_outputs();
    void read_extra_params();
    void write_extra_params();

    BlockFrame *identity_block() const { return identity_; }
    ElectromagReadingsBlock *readings_block() const { return readings_; }
    ElectromagOutputsBlock *outputs_block() const { return outputs_; }
    ElectromagExtraBlock *extra_block() const { return extra_; }
    QLabel *model_label() const { return model_; }
    QLineEdit *tag_entry() const { return tag_; }
    QLabel *coefficient_label() const { return coefficient_; }
    PictureLabel *picture() const { return picture_; }

    std::shared_ptr<ElectromagDevice> device;

private:
    // Descriptor and date of the instrument, written back with a new tag
    // (command 18 writes all three); known once a tag block read succeeded.
    QString _last_descriptor;
    std::optional<DayMonthYear> _last_date;
    bool tag_block_known_ = false;
    bool remember_tag_block();

    LogPane *log_;
    BlockFrame *identity_;
    QLabel *model_;
    QLineEdit *tag_;
    QLabel *coefficient_;
    PictureLabel *picture_;
    ElectromagReadingsBlock *readings_;
    ElectromagOutputsBlock *outputs_;
    ElectromagExtraBlock *extra_;
};
