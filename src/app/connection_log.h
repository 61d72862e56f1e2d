#pragma once

#include "devices/base_device.h"

#include <QGroupBox>
#include <QStringList>

class LogPane;

// «Лог подключения» below the screen area: what connecting to a port and the
// search for its instrument said. Shown when something went wrong; while it
// is shown, the frames the drivers exchange are added to it too.
class ConnectionLog : public QGroupBox {
    Q_OBJECT
public:
    explicit ConnectionLog(QWidget *parent = nullptr);

    void say(const QString &line);
    // Says the lines and shows the log: what went wrong, for the user to read.
    void tell(const QStringList &lines);
    // Empties the log and hides it.
    void clear();
    bool shown() const { return !isHidden(); }
    // Every line said since the last clear.
    const QStringList &lines() const { return lines_; }
    // A driver's frames: printed as every driver's are, and said here while shown.
    LogCallback frames_callback();

    LogPane *text;

private:
    QStringList lines_;
};
