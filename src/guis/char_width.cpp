#include "guis/char_width.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

void set_width_in_chars(QLineEdit *entry, int chars)
{
    const QFontMetrics metrics(entry->font());
    QStyleOptionFrame option;
    option.initFrom(entry);
    const QSize text(metrics.horizontalAdvance(QLatin1Char('0')) * chars, metrics.height());
    const QSize frame = entry->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, entry);
    entry->setFixedWidth(frame.width() + 2 * entry->textMargins().left() + 4);
}

void set_width_in_chars(QComboBox *box, int chars)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(chars);
}
