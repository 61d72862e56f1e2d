#include "guis/text_refusal.h"

#include "guis/log_pane.h"
#include "hart/packed_ascii.h"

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

std::optional<QString> unwritable_text_line(const QString &not_written_line, const QString &text,
                                            TextCharset charset)
{
    const bool packed = charset == TextCharset::PackedAscii;
    const auto bad = packed ? first_unpackable_character(text) : first_non_ascii_character(text);
    if (!bad)
        return std::nullopt;
    const QString allowed =
        packed ? QStringLiteral("латинские буквы, цифры и знаки") : QStringLiteral("печатные символы ASCII");
    return QStringLiteral("%1: символ «%2» прибор сохранить не может (допустимы %3)")
        .arg(not_written_line, shown_character(*bad), allowed);
}

} // namespace

bool refuse_unwritable_text(LogPane *log, const QString &not_written_line, const QString &text,
                            TextCharset charset)
{
    const auto refused = unwritable_text_line(not_written_line, text, charset);
    if (refused)
        log->append_line(*refused);
    return refused.has_value();
}
