/*
 * Puts the generic HART screens together from blocks that share one driver and one log. The frame
 * itself only routes: a read goes to the blocks one after another, while the service screen's full
 * read is one job whose result is handed out to the same blocks and then to the report. The blocks
 * must exist before stack() lays them out, so each final constructor calls it last.
 */
#include "guis/generic_gui.h"

#include "devices/generic_device.h"
#include "guis/commissioning_block.h"
#include "guis/full_read_flow.h"
#include "guis/generic_identity_block.h"
#include "guis/generic_range_block.h"
#include "guis/guide_page.h"
#include "guis/monitor_panel.h"
#include "guis/log_pane.h"
#include "guis/read_sequence.h"
#include "guis/readings_block.h"
#include "hart/port_session.h"
#include "monitor/monitor_csv.h"
#include "reports/generic_report.h"
#include "reports/live_reading_rows.h"

GenericReaderFrame::GenericReaderFrame(QWidget *parent, std::shared_ptr<GenericDevice> device_)
    : GenericReaderFrame(parent, std::move(device_), GenericLevel::User, StackLater{})
{
    stack({});
}

// The member order matters: device and log_ are set first because the blocks are built from them.
// The argument device_ is empty once moved from, so the blocks take the member.
GenericReaderFrame::GenericReaderFrame(QWidget *parent, std::shared_ptr<GenericDevice> device_, GenericLevel level,
                                       StackLater)
    : ReaderFrame(parent), device(std::move(device_)), log_(new LogPane(this)),
      identity_(new GenericIdentityBlock(*device, log_, detected_info, level, this)),
      readings_(new ReadingsBlock(device, log_, {HeaderButtons::AfterTitle, 66, 8}, 5, generic_live_reading_rows,
                                  generic_live_columns(), this)),
      range_(new GenericRangeBlock(*device, log_, level, this))
{
    set_guide_page(this, QStringLiteral("generic"));
    // Holds its own share of the driver rather than the frame. When command 2 gives nothing, the
    // percent already in the values stays.
    readings_->more_readings = [device = device](LiveReadings &values) {
        if (const std::optional<CurrentAndPercent> read = device->read_command_2())
            values.percent_of_range = read->percent;
    };
    log_->set_minimum_size_in_chars(6, 50);
}

GenericReaderFrame::~GenericReaderFrame() = default;

void GenericReaderFrame::stack(const QList<QWidget *> &more)
{
    stack_blocks(device, QList<QWidget *>{identity_, readings_, range_} + more, log_);
}

void GenericReaderFrame::read_all()
{
    start_read_sequence(this, session_of(device->serial.get()), log_,
                        {{QStringLiteral("Информация о приборе"), [this] { identity_->read_device_info(); }},
                         {QStringLiteral("Показания прибора"), [this] { readings_->read_current_values(); }},
                         {QStringLiteral("Диапазон"), [this] { range_->read_range(); }}});
}

void GenericReaderFrame::read_device_info()
{
    identity_->read_device_info();
}

GenericExpReaderFrame::GenericExpReaderFrame(QWidget *parent, std::shared_ptr<GenericDevice> device_)
    : GenericReaderFrame(parent, std::move(device_), GenericLevel::Service, StackLater{}),
      ask_save_path(report_save_dialog(this)), commissioning_(new CommissioningBlock(device, log_, this))
{
    // commissioning_ does not exist while the base constructor runs, hence the StackLater
    // constructor and the stacking here.
    stack({commissioning_});
}

void GenericExpReaderFrame::read_all_and_save()
{
    if (readings_->monitor()->refuse_while_running())
        return;
    const FullReadLines lines = listed_errors_lines(QStringLiteral("hart"));
    // The model is copied before the job starts, so the report text needs nothing from the frame;
    // without a detected identity the driver's own name serves.
    const QString model = detected_info ? detected_info->model : device->model_name();
    // The read holds a share of the driver and no pointer to the frame, as it runs on the port's
    // thread; only the fill step touches the blocks.
    read_fill_save<GenericFullRead>(
        log_, *device, GenericDevice::FULL_READ_STEPS, ask_save_path, lines, [device = device] { return device->read_all_data(); },
        [this](const GenericFullRead &result) {
            identity_->show_full_read(result.data.device_info);
            readings_->show_values(result.data.current_values);
            range_->show_full_read(result.data.outputs);
        },
        [model](const GenericFullRead &result) { return generic_report_text(model, result.data, result.errors); });
}

void GenericExpReaderFrame::end_fixed_current()
{
    commissioning_->end_fixed_current();
}
