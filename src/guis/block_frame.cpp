#include "guis/block_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int header_side_inset = 8;
constexpr int grid_side_inset = 16;
constexpr int grid_vertical_inset = 10;
constexpr int row_padding = 4;
} // namespace

BlockFrame::BlockFrame(const QString &title, HeaderButtons buttons, QWidget *parent)
    : QGroupBox(parent), header_(new QHBoxLayout),
      grid_(new QGridLayout), buttons_(buttons)
{
    auto *title_label = new QLabel(title, this);
    QFont bold(QStringLiteral("Segoe UI"), 10);
    bold.setBold(true);
    title_label->setFont(bold);

    header_->setContentsMargins(0, 0, 0, 0);
    header_->setSpacing(0);
    header_->addWidget(title_label);
    header_->addStretch(1);
    if (buttons_.place == HeaderButtons::RightEnd)
        header_->addSpacing(buttons_.first_gap);

    // Counted from the box's sides, which the header's inset already moved.
    const int side = grid_side_inset - header_side_inset;
    grid_->setContentsMargins(side, grid_vertical_inset, side, grid_vertical_inset);
    grid_->setVerticalSpacing(2 * row_padding);
    grid_->setHorizontalSpacing(6);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(header_side_inset, header_side_inset, header_side_inset, 0);
    box->setSpacing(0);
    box->addLayout(header_);
    box->addLayout(grid_);
}

QPushButton *BlockFrame::add_button(const QString &text)
{
    auto *button = new QPushButton(text, this);
    const int gap = button_count_ == 0 ? buttons_.first_gap : buttons_.gap;
    if (buttons_.place == HeaderButtons::AfterTitle) {
        // Before the stretch that closes the row.
        const int at = header_->count() - 1;
        header_->insertSpacing(at, gap);
        header_->insertWidget(at + 1, button);
    } else {
        // Before the spacing that keeps the buttons off the right end.
        const int at = header_->count() - 1;
        if (button_count_ > 0)
            header_->insertSpacing(at, buttons_.gap);
        header_->insertWidget(header_->count() - 1, button);
    }
    ++button_count_;
    return button;
}

QLabel *BlockFrame::add_row(const QString &label, QWidget *field, const QString &unit)
{
    const int row = next_row();
    grid_->addWidget(field, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    if (!unit.isEmpty())
        grid_->addWidget(new QLabel(unit, this), row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    return add_label(label, field, row);
}

QLabel *BlockFrame::add_row(const QString &label, QWidget *field, QWidget *beside)
{
    const int row = next_row();
    // A layout, not a widget, holds the pair: both stay the label's siblings.
    auto *pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(grid_->horizontalSpacing());
    pair->addWidget(field);
    pair->addWidget(beside);
    grid_->addLayout(pair, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    return add_label(label, field, row);
}

int BlockFrame::next_row() const
{
    return grid_->rowCount() == 1 && !grid_->itemAtPosition(0, 0) ? 0 : grid_->rowCount();
}

QLabel *BlockFrame::add_label(const QString &label, QWidget *field, int row)
{
    auto *text = new QLabel(label, this);
    text->setBuddy(field);
    grid_->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return text;
}
