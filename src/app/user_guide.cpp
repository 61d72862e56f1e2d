#include "app/user_guide.h"

#include "utils/resource_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

std::optional<QString> open_guide_page(const GuideOpener &open, const QString &page)
{
    const QString path = guide_page_path(page);
    if (!QFileInfo::exists(path))
        return QStringLiteral("❌ Руководство не найдено: нет файла %1").arg(QDir::toNativeSeparators(path));
    if (!open(QUrl::fromLocalFile(path)))
        return QStringLiteral("❌ Руководство не открыть: нет программы для просмотра HTML; откройте файл %1 "
                              "в браузере")
            .arg(QDir::toNativeSeparators(path));
    return std::nullopt;
}

GuideKey::GuideKey(std::function<void(QWidget *)> show, QObject *parent) : QObject(parent), show_(std::move(show))
{
}

bool GuideKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
        || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::HelpContents))
        return false;
    show_(static_cast<QWidget *>(watched)->window());
    return true;
}
