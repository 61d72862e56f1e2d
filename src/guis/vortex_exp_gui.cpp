#include "guis/vortex_exp_gui.h"

#include "devices/vortex_exp_device.h"
#include "guis/commissioning_block.h"
#include "guis/full_read_flow.h"
#include "guis/guide_page.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "hart/port_session.h"
#include "guis/readings_block.h"
#include "guis/vortex_exp_identity_block.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "reports/vortex_report.h"

VortexExpReaderFrame::VortexExpReaderFrame(QWidget *parent, std::shared_ptr<VortexExpDevice> device_)
    : ReaderFrame(parent), ask_save_path(report_save_dialog(this)), device(std::move(device_)),
      log_(new LogPane(this)), identity_(new VortexExpIdentityBlock(*device, log_, detected_info, this)),
      readings_(new ReadingsBlock(device, log_, HeaderButtons{}, 4, vortex_live_reading_rows,
                                  vortex_live_columns(), this)),
      outputs_(new VortexOutputsBlock(*device, log_, this)),
      media_(new VortexMediaBlock(*device, log_, outputs_, this)),
      commissioning_(new CommissioningBlock(device, log_, this))
{
    set_guide_page(this, QStringLiteral("vortex_service"));
    log_->set_minimum_size_in_chars(6, 50);
    stack_blocks(device, {identity_, readings_, outputs_, media_, commissioning_}, log_);
}

VortexExpReaderFrame::~VortexExpReaderFrame()
{
    // While the screen is whole: a loop test or a trim returns the meter to the measured current.
    end_fixed_current();
}

void VortexExpReaderFrame::end_fixed_current()
{
    commissioning_->end_fixed_current();
}

void VortexExpReaderFrame::read_all()
{
    start_read_sequence(this, session_of(device->serial.get()), log_,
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
    if (readings_->monitor()->refuse_while_running())
        return;
    const FullReadLines lines = listed_errors_lines(QStringLiteral("vortex"));
    read_fill_save<VortexFullRead>(
        log_, *device, VortexExpDevice::FULL_READ_STEPS, ask_save_path, lines, [device = device] { return device->read_all_data(); },
        [this](const VortexFullRead &result) { _apply_read_all_data(result.data); },
        [](const VortexFullRead &result) { return _format_read_all_text(result.data, result.errors); });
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
