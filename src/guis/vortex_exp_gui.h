#pragma once

#include "devices/vortex_exp_device.h"
#include "guis/report_save_dialog.h"
#include "guis/vortex_gui.h"

#include <functional>
#include <memory>
#include <optional>

// The vortex flowmeter's service screen: the user screen with an information
// block in which the tag with the descriptor (the factory number), the long
// tag and the message are each read and written on their own, and the full
// read with its report file.
class VortexExpReaderFrame : public VortexReaderFrame {
    Q_OBJECT
public:
    VortexExpReaderFrame(QWidget *parent, std::shared_ptr<VortexExpDevice> device);

    void read_device_info() override;
    bool offers_read_all_and_save() const override { return true; }
    // The full read: fills the screen, asks where to save and writes the report.
    void read_all_and_save() override;
    void _apply_read_all_data(const VortexFullData &data);
    static QString _format_read_all_text(const VortexFullData &data, const QStringList &errors);

    // Where the report goes: the toolkit's save dialog unless replaced.
    ReportSaveDialog ask_save_path;

    // Shows the picture only.
    void update_device_info(const ShownDeviceInfo &info) override;

    // A silent read logs only its errors: it follows a write, whose line is
    // there. The reads say whether the instrument gave the value.
    bool read_tag_serial(bool silent = false);
    void write_tag_serial();
    bool read_long_tag(bool silent = false);
    void write_long_tag();
    bool read_message(bool silent = false);
    void write_message();
    void _load_device_image(const std::optional<QString> &device_id);

    std::shared_ptr<VortexExpDevice> exp_device;

    // The date of the last command 13 reply or full read, sent back with the tag.
    std::optional<PartialDate> _last_date_tuple;

    QLineEdit *info_sn_var;
    QLineEdit *info_name_var;
    QLineEdit *info_msg_var;

private:
    BlockFrame *_build_info_block();
    // A text read: an error as "❌ {what} ({command}): {e}", no reply as
    // "⚠️ {command}: пустой ответ" unless silent, else the text (or "—") into
    // the entry and, unless silent, `done_line` with it. Returns whether it came.
    bool read_text(bool silent, const std::function<std::optional<QString>()> &read, QLineEdit *entry,
                   const QString &what, const QString &command, const QString &done_line);
    // A text write judged from its reply, then `read_back` when it was done.
    void write_text(const std::function<std::optional<Response>()> &write, const QString &command,
                    const QString &done_line, const QString &failed_line, const std::function<void()> &read_back);
};
