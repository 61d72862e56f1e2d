#include "guis/electromag_gui.h"

#include "devices/electromag_device.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_identity_block.h"
#include "guis/electromag_outputs_block.h"
#include "guis/guide_page.h"
#include "guis/log_pane.h"
#include "guis/read_sequence.h"
#include "hart/port_session.h"
#include "guis/readings_block.h"
#include "reports/live_reading_rows.h"

ElectromagReaderFrame::ElectromagReaderFrame(QWidget *parent, std::shared_ptr<ElectromagDevice> device_)
    : ReaderFrame(parent), device(std::move(device_)), log_(new LogPane(this)),
      identity_(new ElectromagIdentityBlock(*device, log_, detected_info, this)),
      readings_(new ReadingsBlock(device, log_, {HeaderButtons::AfterTitle, 66, 8}, 5, electromag_live_reading_rows,
                                  electromag_live_columns(), this)),
      outputs_(new ElectromagOutputsBlock(*device, log_, {HeaderButtons::AfterTitle, 66, 8}, this)),
      extra_(new ElectromagExtraBlock(*device, log_, {HeaderButtons::AfterTitle, 8, 8}, this))
{
    set_guide_page(this, QStringLiteral("electromag_user"));
    log_->set_minimum_size_in_chars(6, 50);
    stack_blocks(device, {identity_, readings_, outputs_, extra_}, log_);
}

ElectromagReaderFrame::~ElectromagReaderFrame() = default;

void ElectromagReaderFrame::read_all()
{
    start_read_sequence(this, session_of(device->serial.get()), log_,
                        {{QStringLiteral("Информация о приборе"), [this] { identity_->read_device_info(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { outputs_->read_main_outputs(); }},
                         {QStringLiteral("Дополнительные параметры"), [this] { extra_->read_extra_params(); }}});
}

void ElectromagReaderFrame::read_device_info()
{
    identity_->read_device_info();
}
