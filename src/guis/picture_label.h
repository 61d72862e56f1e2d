#pragma once

#include <QLabel>
#include <functional>

// The instrument's picture, 100 × 140 pixels, or a text in its place: "—"
// before the first read, "нет изображения" when there is no picture to show.
class PictureLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int picture_width = 100;
    static constexpr int picture_height = 140;

    explicit PictureLabel(QWidget *parent = nullptr);

    // Where a missing file is reported: the user screens say so, the service
    // screens only show "нет изображения".
    enum MissingFile { ReportMissingFile, QuietMissingFile };

    // Shows the picture of the device type code (see device_image_map), scaled
    // to exactly 100 × 140, or "нет изображения". Lines about a missing or
    // unreadable file go to `log`.
    void show_device(const QString &device_id, MissingFile missing,
                     const std::function<void(const QString &)> &log);

    // Shows the picture in the file, by the same rules.
    void show_file(const QString &path, MissingFile missing, const std::function<void(const QString &)> &log);

private:
    void show_text(const QString &text);
};
