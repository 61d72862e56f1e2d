#include "guis/picture_label.h"

#include "devices/device_map.h"
#include "utils/resource_utils.h"
#include "utils/dash.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

PictureLabel::PictureLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMinimumSize(picture_width, picture_height);
    setAccessibleName(QStringLiteral("Изображение прибора"));
    show_text(dash());
}

void PictureLabel::show_text(const QString &text)
{
    setPixmap(QPixmap());
    setText(text);
}

void PictureLabel::show_device(const QString &device_id, MissingFile missing,
                               const std::function<void(const QString &)> &log)
{
    const QString no_picture = QStringLiteral("нет изображения");
    const std::map<QString, QString> pictures = device_image_map();
    const auto entry = pictures.find(device_id);
    if (device_id.isEmpty() || entry == pictures.end()) {
        show_text(no_picture);
        return;
    }
    show_file(QFileInfo(resource_path(entry->second)).absoluteFilePath(), missing, log);
}

void PictureLabel::show_file(const QString &path, MissingFile missing,
                             const std::function<void(const QString &)> &log)
{
    const QString no_picture = QStringLiteral("нет изображения");
    if (!QFileInfo(path).isFile()) {
        if (missing == ReportMissingFile)
            log(QStringLiteral("❌ Файл не найден: %1").arg(path));
        show_text(no_picture);
        return;
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        log(QStringLiteral("⚠️ Ошибка загрузки картинки %1: %2").arg(path, reader.errorString()));
        show_text(no_picture);
        return;
    }
    setText(QString());
    setPixmap(QPixmap::fromImage(image.scaled(picture_width, picture_height, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation)));
}
