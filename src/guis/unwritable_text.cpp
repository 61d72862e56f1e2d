#include "guis/unwritable_text.h"

#include "guis/log_pane.h"

std::optional<QString> first_non_ascii_character(const QString &text)
{
    for (const char32_t point : text.toUcs4()) {
        if (point < 0x20 || point > 0x7E)
            return QString::fromUcs4(&point, 1);
    }
    return std::nullopt;
}

bool refuse_unwritable_text(LogPane *log, const QString &not_written_line, const std::optional<QString> &character)
{
    if (!character)
        return false;
    const char32_t point = character->toUcs4().value(0);
    const QString name = QChar::isPrint(point) ? *character
                                               : QStringLiteral("U+%1").arg(uint(point), 4, 16, QLatin1Char('0')).toUpper();
    log->append_line(QStringLiteral("%1: символ «%2» прибор сохранить не может "
                                    "(допустимы латинские буквы, цифры и знаки)")
                         .arg(not_written_line, name));
    return true;
}
