#include "guis/text_refusal.h"

#include "hart/packed_ascii.h"

#include <QList>

namespace {

QString refusal(const QString &subject, const QString &character, const QString &allowed)
{
    return QStringLiteral("❌ %1: символ «%2» прибор сохранить не может (допустимы %3)").arg(subject, character, allowed);
}

} // namespace

std::optional<QString> unpackable_text_line(const QString &subject, const QString &text)
{
    if (const auto bad = first_unpackable_character(text))
        return refusal(subject, *bad, QStringLiteral("латинские буквы, цифры и знаки"));
    return std::nullopt;
}

std::optional<QString> non_ascii_text_line(const QString &subject, const QString &text)
{
    for (const char32_t point : text.toUcs4()) {
        if (point < 0x20 || point > 0x7E)
            return refusal(subject, QString::fromUcs4(&point, 1), QStringLiteral("печатные символы ASCII"));
    }
    return std::nullopt;
}
