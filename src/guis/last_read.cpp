/*
 * Keeps the last text read as a dynamic property of the field's own QObject, so it goes when the
 * field does.
 */
#include "guis/last_read.h"

#include "guis/entry_text.h"
#include "utils/dash.h"

#include <QLineEdit>
#include <QVariant>

namespace {

constexpr char last_read_property[] = "tarvolen_last_read";

} // namespace

void remember_read(QObject *field, const QString &shown)
{
    const QString text = shown.trimmed();
    // Setting an invalid QVariant removes the property, so last_read() then gives nullopt.
    field->setProperty(last_read_property, blank_or_dash(text) ? QVariant() : QVariant(text));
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
