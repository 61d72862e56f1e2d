#include "guis/vortex_exp_gui.h"

#include "devices/vortex_exp_device.h"
#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/read_sequence.h"
#include "guis/readings_block.h"
#include "guis/vortex_exp_identity_block.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "reports/report_file.h"
#include "reports/vortex_report.h"

#include <QDateTime>

VortexExpReaderFrame::VortexExpReaderFrame(QWidget *parent, std::shared_ptr<VortexExpDevice> device_)
    : ReaderFrame(parent), ask_save_path(report_save_dialog(this)), device(std::move(device_)),
      log_(new LogPane(this)), identity_(new VortexExpIdentityBlock(*device, log_, detected_info, this)),
      readings_(new ReadingsBlock(*device, log_, HeaderButtons{}, 4, vortex_live_reading_rows, this)),
      outputs_(new VortexOutputsBlock(*device, log_, this)),
      media_(new VortexMediaBlock(*device, log_, outputs_, this))
{
    log_->set_minimum_size_in_chars(6, 50);
    stack_blocks({identity_, readings_, outputs_, media_}, log_);
}

VortexExpReaderFrame::~VortexExpReaderFrame() = default;

void VortexExpReaderFrame::read_all()
{
    start_read_sequence(this, log_,
                        {{QStringLiteral("Информация о приборе"), [this] { identity_->read_device_info(); }},
                         {QStringLiteral("Показания прибора"), [this] { readings_->read_current_values(); }},
                         {QStringLiteral("Параметры среды"), [this] { media_->read_media_params(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { outputs_->_read_outputs_if_needed(); }}});
}

void VortexExpReaderFrame::read_device_info()
{
    identity_->read_device_info();
}

void VortexExpReaderFrame::read_all_and_save()
{
    VortexFullRead result;
    {
        BusyCursor busy;
        try {
            result = device->read_all_data();
        } catch (const std::exception &e) {
            log_->append_line(QStringLiteral("❌ Ошибка чтения данных: %1").arg(error_text(e)));
            return;
        }
        _apply_read_all_data(result.data);
    }

    const std::optional<QString> path =
        ask_save_path(report_file_name(QStringLiteral("vortex"), QDateTime::currentDateTime()));
    if (!path || path->isEmpty())
        return;
    const ReportSave saved = save_report(*path, _format_read_all_text(result.data, result.errors));
    if (!saved.saved) {
        log_->append_line(QStringLiteral("❌ Ошибка сохранения файла: %1").arg(saved.error));
        return;
    }
    if (result.errors.isEmpty()) {
        log_->append_line(QStringLiteral("✅ Данные сохранены в %1").arg(*path));
        return;
    }
    log_->append_line(QStringLiteral("⚠️ Данные сохранены в %1 (были ошибки чтения)").arg(*path));
    for (const QString &error : result.errors)
        log_->append_line(QStringLiteral("   • %1").arg(error));
}

QString VortexExpReaderFrame::_format_read_all_text(const VortexFullData &data, const QStringList &errors)
{
    return vortex_report_text(data, errors);
}

void VortexExpReaderFrame::_apply_read_all_data(const VortexFullData &data)
{
    identity_->show_full_read(data.device_info);
    // The unit list of the mode known before the fill; the medium then hands on the mode read.
    outputs_->show_full_read(data.outputs);
    media_->show_full_read(data.media);
}
