/*
 * A read-only text pane that shows each appended line before append_line() returns, without
 * waiting for the event loop.
 */
#include "guis/log_pane.h"

#include <QFontMetrics>
#include <QScrollBar>

LogPane::LogPane(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setAccessibleName(QStringLiteral("Журнал"));
}

void LogPane::append_line(const QString &line)
{
    appendPlainText(line);
    scroll_to_end();
    repaint();
}

void LogPane::scroll_to_end()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogPane::set_minimum_size_in_chars(int lines, int chars)
{
    const QFontMetrics metrics(font());
    // Frame and document margin both take room at either edge, hence twice each; without them the
    // last line would be cut.
    const int frame = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin());
    setMinimumHeight(metrics.lineSpacing() * lines + frame);
    if (chars > 0)
        setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * chars + frame);
}
