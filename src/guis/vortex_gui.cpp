#include "guis/vortex_gui.h"

#include "devices/vortex_device.h"
#include "guis/guide_page.h"
#include "guis/log_pane.h"
#include "guis/read_sequence.h"
#include "hart/port_session.h"
#include "guis/readings_block.h"
#include "guis/vortex_identity_block.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"

VortexReaderFrame::VortexReaderFrame(QWidget *parent, std::shared_ptr<VortexDevice> device_)
    : ReaderFrame(parent), device(std::move(device_)), log_(new LogPane(this)),
      identity_(new VortexIdentityBlock(*device, log_, detected_info, this)),
      readings_(new ReadingsBlock(device, log_, HeaderButtons{}, 4, vortex_live_reading_rows,
                                  vortex_live_columns(), this)),
      outputs_(new VortexOutputsBlock(*device, log_, this)),
      media_(new VortexMediaBlock(*device, log_, outputs_, this))
{
    set_guide_page(this, QStringLiteral("vortex_user"));
    log_->set_minimum_size_in_chars(6, 50);
    stack_blocks(device, {identity_, readings_, outputs_, media_}, log_);
}

VortexReaderFrame::~VortexReaderFrame() = default;

void VortexReaderFrame::read_all()
{
    start_read_sequence(this, session_of(device->serial.get()), log_,
                        {{QStringLiteral("Информация о приборе"), [this] { identity_->read_device_info(); }},
                         {QStringLiteral("Показания прибора"), [this] { readings_->read_current_values(); }},
                         {QStringLiteral("Параметры среды"), [this] { media_->read_media_params(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { outputs_->_read_outputs_if_needed(); }}});
}

void VortexReaderFrame::read_device_info()
{
    identity_->read_device_info();
}
