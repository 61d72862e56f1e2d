#include "devices/text_charset.h"

#include "hart/packed_ascii.h"

#include <QList>

namespace {

QString shown_character(const QString &character)
{
    const char32_t point = character.toUcs4().value(0);
    if (QChar::isPrint(point))
        return character;
    return QStringLiteral("U+%1").arg(uint(point), 4, 16, QLatin1Char('0')).toUpper();
}

std::optional<QString> first_non_ascii_character(const QString &text)
{
    for (const char32_t point : text.toUcs4()) {
        if (point < 0x20 || point > 0x7E)
            return QString::fromUcs4(&point, 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> unwritable_text_reason(const QString &text, TextCharset charset)
{
    const bool packed = charset == TextCharset::PackedAscii;
    const auto bad = packed ? first_unpackable_character(text) : first_non_ascii_character(text);
    if (!bad)
        return std::nullopt;
    const QString allowed =
        packed ? QStringLiteral("латинские буквы, цифры и знаки") : QStringLiteral("печатные символы ASCII");
    return QStringLiteral("символ «%1» прибор сохранить не может (допустимы %2)").arg(shown_character(*bad), allowed);
}
