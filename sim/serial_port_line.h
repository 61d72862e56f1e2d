#pragma once

#include "line_server.h"

#include <QSerialPort>
#include <QString>

namespace sim {

// A serial port at the HART settings (1200 baud, 8 data bits, odd parity,
// 1 stop bit): one end of a null-modem cable or of a virtual null-modem pair
// whose other end the program opens. The line server paces the replies itself,
// so a port that passes bytes at once (a pseudo-terminal pair) keeps the wire
// timing; a real port adds one character time of its own to each byte.
class SerialPortLine : public LineEnd {
public:
    // Opens the port by name; throws std::runtime_error with the reason.
    explicit SerialPortLine(const QString &name);

    QByteArray read(int timeout_ms) override;
    void write_byte(char byte) override;

private:
    [[noreturn]] void fail(const char *what);

    QSerialPort port_;
};

} // namespace sim
