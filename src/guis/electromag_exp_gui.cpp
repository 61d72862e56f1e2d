#include "guis/electromag_exp_gui.h"

#include "devices/electromag_exp_device.h"
#include "guis/electromag_exp_identity_block.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_outputs_block.h"
#include "guis/commissioning_block.h"
#include "guis/full_read_flow.h"
#include "guis/guide_page.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "hart/port_session.h"
#include "guis/readings_block.h"
#include "reports/electromag_report.h"

ElectromagExpReaderFrame::ElectromagExpReaderFrame(QWidget *parent, std::shared_ptr<ElectromagExpDevice> device_)
    : ReaderFrame(parent), ask_save_path(report_save_dialog(this)), device(std::move(device_)),
      log_(new LogPane(this)), identity_(new ElectromagExpIdentityBlock(*device, log_, detected_info, this)),
      readings_(new ReadingsBlock(device, log_, {HeaderButtons::RightEnd, 0, 0}, 5, electromag_live_reading_rows,
                                  electromag_live_columns(), this)),
      outputs_(new ElectromagOutputsBlock(*device, log_, {HeaderButtons::RightEnd, 5, 0}, this)),
      extra_(new ElectromagExtraBlock(*device, log_, {HeaderButtons::RightEnd, 5, 0}, this)),
      commissioning_(new CommissioningBlock(device, log_, this))
{
    set_guide_page(this, QStringLiteral("electromag_service"));
    log_->set_minimum_size_in_chars(6, 0);
    stack_blocks(device, {identity_, readings_, outputs_, extra_, commissioning_}, log_);
}

ElectromagExpReaderFrame::~ElectromagExpReaderFrame()
{
    // While the screen is whole: a loop test or a trim returns the meter to the measured current.
    end_fixed_current();
}

void ElectromagExpReaderFrame::end_fixed_current()
{
    commissioning_->end_fixed_current();
}

void ElectromagExpReaderFrame::read_all()
{
    start_read_sequence(this, session_of(device->serial.get()), log_,
                        {{QStringLiteral("Информация о приборе"), [this] { identity_->read_device_info(); }},
                         {QStringLiteral("Показания прибора"), [this] { readings_->read_current_values(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { outputs_->read_main_outputs(); }},
                         {QStringLiteral("Дополнительные параметры"), [this] { extra_->read_extra_params(); }}});
}

void ElectromagExpReaderFrame::read_device_info()
{
    identity_->read_device_info();
}

void ElectromagExpReaderFrame::_apply_read_all_data(const ElectromagFullData &data)
{
    identity_->show_full_read(data.device_info);
    outputs_->show_full_read(data.outputs);
    // Without live values the table is empty: it never shows an earlier read's.
    readings_->show_values(data.current_values);
    extra_->show_full_read(data.extra);
}

QString ElectromagExpReaderFrame::_format_read_all_text(const ElectromagFullData &data, const QStringList &errors) const
{
    return electromag_report_text(identity_->identity_texts(), data, errors);
}

void ElectromagExpReaderFrame::read_all_and_save()
{
    if (readings_->monitor()->refuse_while_running())
        return;
    // These lines carry no sign and are in lower case.
    const QString failed = QStringLiteral("ошибка чтения данных");
    const FullReadLines lines{
        QStringLiteral("electromag"), [failed](const QString &) { return failed; },
        [failed](const QString &error) { return QStringLiteral("%1: %2").arg(failed, error); },
        [failed](const QString &, const QStringList &errors) {
            return QStringList{errors.isEmpty() ? QStringLiteral("данные прочитаны") : failed};
        }};
    read_fill_save<ElectromagFullRead>(
        log_, *device, ElectromagExpDevice::FULL_READ_STEPS, ask_save_path, lines, [device = device] { return device->read_all_data(); },
        [this](const ElectromagFullRead &result) { _apply_read_all_data(result.data); },
        [this](const ElectromagFullRead &result) { return _format_read_all_text(result.data, result.errors); });
}
