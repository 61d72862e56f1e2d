#pragma once

#include "devices/base_device.h"

#include <QGroupBox>
#include <QStringList>

class LogPane;
class QPushButton;

// «Лог подключения» below the screen area: what connecting to a port and the
// search for its instrument said. Shown when something went wrong; while it
// is shown, the frames the drivers exchange are added to it too. Folded to
// its title row and a button, it leaves its height to a meter's screen.
class ConnectionLog : public QGroupBox {
    Q_OBJECT
public:
    explicit ConnectionLog(QWidget *parent = nullptr);

    void say(const QString &line);
    // Says the lines and shows the log: what went wrong, for the user to read.
    void tell(const QStringList &lines);
    // Empties the log and hides it.
    void clear();
    // Shows the title row alone («Показать»), or the lines too («Свернуть»).
    void fold(bool folded);
    bool folded() const;
    bool shown() const { return !isHidden(); }
    // Every line said since the last clear.
    const QStringList &lines() const { return lines_; }
    // A driver's frames: printed as every driver's are, and said here while shown.
    LogCallback frames_callback();

    LogPane *text;
    QPushButton *fold_button;

private:
    QStringList lines_;
};
