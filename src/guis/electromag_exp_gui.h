#pragma once

#include "devices/device_records.h"
#include "guis/reader_frame.h"
#include "guis/text_refusal.h"
#include "guis/report_save_dialog.h"
#include "reports/electromag_report.h"

#include <functional>
#include <memory>

class ElectromagExpDevice;
class ElectromagExtraBlock;
class ElectromagOutputsBlock;
class ElectromagReadingsBlock;
class PictureLabel;
class QGroupBox;
class QLabel;
class QLineEdit;

// The electromagnetic flowmeter's screen at the service level: the identity
// block with its own read and write for the tag with the descriptor, the long
// tag, the message and the sensor coefficient; the user screen's live
// readings, outputs and extra parameter blocks; the full read with its report.
class ElectromagExpReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    ElectromagExpReaderFrame(QWidget *parent, std::shared_ptr<ElectromagExpDevice> device);
    ~ElectromagExpReaderFrame() override;

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    void read_all() override;
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override;
    bool offers_read_all_and_save() const override { return true; }
    void read_all_and_save() override;

    // The field reads say whether the instrument gave the value.
    bool read_tag_serial();
    void write_tag_serial();
    bool read_long_tag();
    void write_long_tag();
    bool read_message();
    void write_message();
    bool read_sensor_coeff();
    void write_sensor_coeff();
    void read_current_values();
    void read_main_outputs();
    void write_main_outputs();
    void read_extra_params();
    void write_extra_params();

    // Puts the values of a full read's `data` into the screen; writes no line.
    void _apply_read_all_data(const ElectromagFullData &data);
    // The report of a full read with the identity block as shown now.
    QString _format_read_all_text(const ElectromagFullData &data, const QStringList &errors) const;
    void _load_device_image(const QString &device_id);

    // The identity block's texts as shown.
    ElectromagIdentityTexts identity_texts() const;

    QGroupBox *identity_block() const { return identity_; }
    QLabel *model_label() const { return model_; }
    QLineEdit *tag_entry() const { return tag_; }
    QLineEdit *descriptor_entry() const { return descriptor_; }
    QLineEdit *long_tag_entry() const { return long_tag_; }
    QLineEdit *message_entry() const { return message_; }
    QLineEdit *sensor_coeff_entry() const { return sensor_coeff_; }
    PictureLabel *picture() const { return picture_; }
    ElectromagReadingsBlock *readings_block() const { return readings_; }
    ElectromagOutputsBlock *outputs_block() const { return outputs_; }
    ElectromagExtraBlock *extra_block() const { return extra_; }

    // Where the report goes: the toolkit's save dialog unless replaced.
    ReportSaveDialog ask_save_path;

    std::shared_ptr<ElectromagExpDevice> device;

private:
    void build_identity_block();
    void end_full_read(const QString &line);

    // One field read of the identity block: `read` shows what came and says
    // whether anything came; the line says which. Returns whether it came.
    bool read_field(const QString &raised_line, const QString &not_read_line, const QString &done_line,
                    const std::function<bool()> &read);

    // One text field write: the entry's text, trimmed, sent unless it is
    // empty or holds a character the instrument cannot keep; the reply judged.
    struct TextWrite {
        QLineEdit *entry;
        QString empty_line;
        QString not_written_line;
        TextCharset charset;
        QString raised_line;
        std::function<std::optional<Response>(const QString &)> send;
        QString done_line;
        QString failed_line;
    };
    void write_text_field(const TextWrite &write);

    LogPane *log_;
    QGroupBox *identity_;
    QLabel *model_;
    QLineEdit *tag_;
    QLineEdit *descriptor_;
    QLineEdit *long_tag_;
    QLineEdit *message_;
    QLineEdit *sensor_coeff_;
    PictureLabel *picture_;
    ElectromagReadingsBlock *readings_;
    ElectromagOutputsBlock *outputs_;
    ElectromagExtraBlock *extra_;
};
