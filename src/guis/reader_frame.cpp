#include "guis/reader_frame.h"

#include "devices/base_device.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"

#include <QVBoxLayout>

std::optional<DeviceIdentity> known_identity(const std::optional<DeviceIdentity> &detected, BaseDevice &device,
                                             LogPane *log, const QString &error_line)
{
    std::optional<DeviceIdentity> identity = detected;
    if (!identity)
        guarded_call(log, error_line, [&] { identity = device.identify_device(); });
    return identity;
}

void ReaderFrame::set_exchanges_enabled(bool enabled)
{
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != log())
            child->setEnabled(enabled);
    }
}

void ReaderFrame::stack_blocks(const QList<QWidget *> &blocks, LogPane *log)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 10);
    layout->setSpacing(2);
    for (QWidget *block : blocks)
        layout->addWidget(block);
    layout->addWidget(log, 1);
}
