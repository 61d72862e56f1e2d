#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// Shows a page of the user guide; whether it could (the system's browser by default).
using GuideOpener = std::function<bool(const QUrl &)>;

// Opens the guide's page `page` with `open`; the line for the log when the
// page is not there or could not be shown.
std::optional<QString> open_guide_page(const GuideOpener &open, const QString &page);

// F1 anywhere in the program, a modal dialog included: `show` is called
// with the window in front, and the key goes no further.
class GuideKey : public QObject {
    Q_OBJECT
public:
    GuideKey(std::function<void(QWidget *)> show, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> show_;
};
