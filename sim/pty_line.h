#pragma once

#include "line_server.h"

#include <QByteArray>
#include <QString>

namespace sim {

// A pseudo-terminal whose other side a program opens by the path of a
// symbolic link, like any serial port. The simulator keeps both sides open,
// so the link survives the program closing and reopening its port. Systems
// without pseudo-terminals (Windows) have no PtyLine: there the simulator
// serves a serial port.
class PtyLine : public LineEnd {
public:
    // Opens the terminal and points link_path at it (a stale symbolic link is
    // replaced). Throws std::runtime_error with the reason.
    explicit PtyLine(const QString &link_path);
    ~PtyLine() override;   // removes the link
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    QByteArray read(int timeout_ms) override;
    void write_byte(char byte) override;

private:
    QByteArray link_path_;
    QByteArray slave_name_;
    int master_ = -1;
    int slave_ = -1;
};

} // namespace sim
