#pragma once

#include <QLabel>
#include <QUrl>

// A label that opens an address with the system's handler (the browser, the
// mail program) when clicked with the left button: blue, underlined, with the
// hand cursor.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &text, const QUrl &url, QWidget *parent = nullptr);

    QUrl url() const { return url_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QUrl url_;
};
