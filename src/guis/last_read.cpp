/*
 * Keeps the last read text, and for numbers the unrounded value, as dynamic properties of the
 * widget itself, so each field carries its own state. Showing a read fills both, and the later
 * checks compare the field's present text with the stored one. The comparison is textual: "12.5"
 * typed over "12.50" counts as a change.
 */
#include "guis/last_read.h"

#include "guis/entry_text.h"
#include "utils/dash.h"
#include "utils/number_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace {

constexpr char last_read_property[] = "tarvolen_last_read";
constexpr char held_number_property[] = "tarvolen_held_number";

bool shows(const QObject *field, const QString &text)
{
    const std::optional<QString> read = last_read(field);
    return read && *read == text.trimmed();
}

} // namespace

void remember_read(QObject *field, const QString &shown)
{
    const QString text = shown.trimmed();
    // An invalid QVariant removes the property, so a blank or a dash leaves no earlier read
    // behind.
    field->setProperty(last_read_property, blank_or_dash(text) ? QVariant() : QVariant(text));
    field->setProperty(held_number_property, QVariant());
}

std::optional<QString> last_read(const QObject *field)
{
    const QVariant value = field->property(last_read_property);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void show_read_in_entry(QLineEdit *entry, const QString &text)
{
    show_in_entry(entry, text);
    remember_read(entry, text);
}

QString held_number_text(double value, NumberShape shape)
{
    return exact_float_text(value, shape == NumberShape::TwoDecimals ? format_fixed(value, 2) : format_general6(value));
}

void show_held_number(QLineEdit *entry, std::optional<double> value, NumberShape shape)
{
    const QString text = value ? held_number_text(*value, shape) : dash();
    show_read_in_entry(entry, text);
    // Set last, because remembering the text above drops the held number.
    if (value && text != dash())
        entry->setProperty(held_number_property, *value);
}

bool unchanged_since_read(const QLineEdit *entry)
{
    return shows(entry, entry->text());
}

bool unchanged_since_read(const QComboBox *box)
{
    return shows(box, box->currentText());
}

bool changed_by_user(const QLineEdit *entry)
{
    return !unchanged_since_read(entry) && !blank_or_dash(entry->text());
}

bool changed_by_user(const QComboBox *box)
{
    return !unchanged_since_read(box) && !blank_or_dash(box->currentText());
}

std::optional<double> unchanged_number(const QLineEdit *entry)
{
    const QVariant held = entry->property(held_number_property);
    // The number outlives an edit but is withheld while the text differs; retyping the same text
    // makes it available again.
    if (!held.isValid() || !unchanged_since_read(entry))
        return std::nullopt;
    return held.toDouble();
}
