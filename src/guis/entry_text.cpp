/*
 * Puts text into a line entry and takes a number back out, keeping an entry without a value
 * (nullopt) apart from one whose text is no number (a throw).
 */
#include "guis/entry_text.h"

#include "utils/dash.h"
#include "utils/number_text.h"

#include <QLineEdit>
#include <stdexcept>

void show_in_entry(QLineEdit *entry, const QString &text)
{
    entry->setText(text);
    entry->setCursorPosition(0);
}

std::optional<double> entry_number(const QLineEdit *entry)
{
    const QString text = entry->text().trimmed();
    if (blank_or_dash(text))
        return std::nullopt;
    const std::optional<double> value = parse_instrument_number(text);
    if (!value)
        throw std::invalid_argument(QStringLiteral("«%1» — не число").arg(text).toStdString());
    return value;
}
