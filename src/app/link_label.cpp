#include "app/link_label.h"

#include "utils/console.h"

#include <QDesktopServices>
#include <QMouseEvent>

LinkLabel::LinkLabel(const QString &text, const QUrl &url, QWidget *parent) : QLabel(text, parent), url_(url)
{
    setStyleSheet(QStringLiteral("color: #0645AD;"));
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setAccessibleName(text);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    if (!QDesktopServices::openUrl(url_))
        console_print(QStringLiteral("[WARNING] Не удалось открыть %1: %2")
                          .arg(url_.toString(), QStringLiteral("система не нашла программу для этого адреса")));
}
