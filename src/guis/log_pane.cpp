/*
 * Appends lines to the log and downgrades a success line when the device reported a fault in the
 * same handler. A status is stored with the id of the handler it came in, so it has to be noted
 * before the line is appended.
 */
#include "guis/log_pane.h"

#include "devices/device_status.h"
#include "utils/handler_scope.h"

#include <QFontMetrics>
#include <QScrollBar>

namespace {

const QString DONE_SIGN = QStringLiteral("✅");
const QString WARNING_SIGN = QStringLiteral("⚠️");

} // namespace

LogPane::LogPane(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setAccessibleName(QStringLiteral("Журнал"));
}

void LogPane::append_line(const QString &line)
{
    const quint8 faults = fault_bits();
    if (!faults || !line.startsWith(DONE_SIGN)) {
        put(line);
        return;
    }
    put(WARNING_SIGN + line.mid(DONE_SIGN.size()));
    // The caveat is said once per handler, while the sign is replaced on each success line.
    if (caveat_handler_ == HandlerScope::current())
        return;
    caveat_handler_ = HandlerScope::current();
    put(QStringLiteral("⚠️ Прибор сообщает: %1 — результат может быть недостоверен").arg(fault_words(faults)));
}

void LogPane::put(const QString &line)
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
    // Frame and document margin count on both sides, so the requested lines and characters fit
    // inside them.
    const int frame = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin());
    setMinimumHeight(metrics.lineSpacing() * lines + frame);
    if (chars > 0)
        setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * chars + frame);
}

void LogPane::note_status(quint8 status)
{
    status_ = status;
    status_handler_ = HandlerScope::current();
}

quint8 LogPane::fault_bits() const
{
    const quint64 handler = HandlerScope::current();
    // Id 0 means no handler is running; a status from an earlier handler counts as no fault.
    return handler != 0 && handler == status_handler_ ? status_fault_bits(status_) : 0;
}
