/*
 * Keeps a guide page's name as a dynamic property of a widget and finds it by walking up the
 * parents, so the nearest named one wins.
 */
#include "guis/guide_page.h"

#include <QVariant>
#include <QWidget>

namespace {

const char *const GUIDE_PAGE = "guide_page";

} // namespace

void set_guide_page(QWidget *widget, const QString &page)
{
    widget->setProperty(GUIDE_PAGE, page);
}

QString guide_page_of(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QString page = widget->property(GUIDE_PAGE).toString();
        if (!page.isEmpty())
            return page;
    }
    return QStringLiteral("index");
}
