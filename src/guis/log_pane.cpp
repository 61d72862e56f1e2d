#include "guis/log_pane.h"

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
