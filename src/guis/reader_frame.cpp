#include "guis/reader_frame.h"

#include "devices/base_device.h"
#include "guis/device_status_line.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/read_sequence.h"
#include "guis/readings_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Where every screen keeps the place of its splitter.
const char *const SPLITTER_KEY = "screen/splitter";

// Asks for as much room as the blocks take, with the scroll bar beside
// them; a plain scroll area asks for a fixed few lines of text.
class BlocksArea : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const QSize stack = widget() ? widget()->sizeHint() : QSize();
        return stack + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }
};

} // namespace

std::optional<DeviceIdentity> known_identity(const std::optional<DeviceIdentity> &detected, BaseDevice &device,
                                             const ScreenSink &log, const QString &error_line)
{
    std::optional<DeviceIdentity> identity = detected;
    if (!identity)
        guarded_call(log, error_line, [&] { identity = device.identify_device(); });
    return identity;
}

ReaderFrame::Reading ReaderFrame::reading() const
{
    const ReadingsBlock *readings = readings_block();
    if (const MonitorPanel *panel = readings ? readings->monitor() : nullptr; panel && panel->running())
        return Reading::Continuous;
    return read_sequence_running(this) ? Reading::Blocks : Reading::Nothing;
}

void ReaderFrame::set_exchanges_enabled(bool enabled)
{
    for (const QPointer<QWidget> &block : blocks_) {
        if (block)
            block->setEnabled(enabled);
    }
}

void ReaderFrame::show_title(const QString &title)
{
    title_text_ = title;
    if (title_)
        title_->setText(title);
}

void ReaderFrame::stack_blocks(const std::shared_ptr<BaseDevice> &device, const QList<QWidget *> &blocks, LogPane *log)
{
    auto *stack = new QWidget;
    auto *stacked = new QVBoxLayout(stack);
    stacked->setContentsMargins(10, 4, 10, 2);
    stacked->setSpacing(2);
    for (QWidget *block : blocks) {
        stacked->addWidget(block);
        blocks_ << block;
    }
    stacked->addStretch(1);
    // The blocks keep the size they ask for: a low window scrolls them
    // rather than squeezing tables, the chart and drop-downs.
    stack->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    blocks_area_ = new BlocksArea;
    blocks_area_->setWidgetResizable(true);
    blocks_area_->setFrameShape(QFrame::NoFrame);
    blocks_area_->setWidget(stack);
    blocks_area_->setAccessibleName(QStringLiteral("Блоки экрана"));

    auto *log_box = new QWidget;
    auto *log_layout = new QVBoxLayout(log_box);
    log_layout->setContentsMargins(10, 2, 10, 10);
    log_layout->addWidget(log);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(blocks_area_);
    splitter_->addWidget(log_box);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setAccessibleName(QStringLiteral("Граница между блоками и логом"));
    splitter_->restoreState(QSettings().value(QLatin1String(SPLITTER_KEY)).toByteArray());
    connect(splitter_, &QSplitter::splitterMoved, this,
            [this] { QSettings().setValue(QLatin1String(SPLITTER_KEY), splitter_->saveState()); });

    status_line_ = new DeviceStatusLine(device, log);
    if (ReadingsBlock *readings = readings_block())
        status_line_->follow(readings->monitor()->monitor());
    title_ = new QLabel(this);
    show_title(title_text_);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    auto *status_box = new QHBoxLayout;
    status_box->setContentsMargins(10, 4, 10, 0);
    status_box->setSpacing(20);
    status_box->addWidget(title_);
    status_box->addWidget(status_line_, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(status_box);
    layout->addWidget(splitter_);
}
