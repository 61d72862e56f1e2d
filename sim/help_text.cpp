#include "help_text.h"

#include <QStringList>
#include <algorithm>

namespace sim {

namespace {

constexpr int LINE_WIDTH = 79;

// "-h, --help" or "--device <ВИД>".
QString option_names(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QStringLiteral(" <%1>").arg(option.valueName());
    return text;
}

// The words of `text` in lines of at most `width` characters (a longer word
// has a line of its own).
QStringList wrapped(const QString &text, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

QString help_text(const QString &description, const QList<QCommandLineOption> &options)
{
    QStringList names;
    for (const QCommandLineOption &option : options)
        names << option_names(option);
    int names_width = 0;
    for (const QString &name : names)
        names_width = std::max(names_width, int(name.size()));
    const int indent = 2 + names_width + 2;

    QString text = QStringLiteral("Использование: tarvolen-sim [параметры]\n%1\n\nПараметры:\n").arg(description);
    for (int i = 0; i < options.size(); ++i) {
        const QStringList lines = wrapped(options[i].description(), std::max(20, LINE_WIDTH - indent));
        text += QStringLiteral("  ") + names[i].leftJustified(names_width) + QStringLiteral("  ")
                + lines.value(0) + QLatin1Char('\n');
        for (int k = 1; k < lines.size(); ++k)
            text += QString(indent, QLatin1Char(' ')) + lines[k] + QLatin1Char('\n');
    }
    return text;
}

} // namespace sim
