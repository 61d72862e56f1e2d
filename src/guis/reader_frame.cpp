#include "guis/reader_frame.h"

#include "guis/log_pane.h"

#include <QVBoxLayout>

void ReaderFrame::stack_blocks(const QList<QWidget *> &blocks, LogPane *log)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 10);
    layout->setSpacing(2);
    for (QWidget *block : blocks)
        layout->addWidget(block);
    layout->addWidget(log, 1);
}
