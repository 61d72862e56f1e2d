#pragma once

#include "hart/serial_link.h"

#include <QSerialPort>
#include <QStringList>

// A serial port at the HART modem's settings: 1200 baud, odd parity, 1 s read
// time-out. Nothing else is set; the port's defaults apply.
class QSerialPortLink : public SerialLink {
public:
    static constexpr int BAUD_RATE = 1200;
    static constexpr int READ_TIMEOUT_MS = 1000;

    // Opens the port by name; throws LinkError with the port's reason on failure.
    explicit QSerialPortLink(const QString &port_name);
    ~QSerialPortLink() override;

    void write_all(const QByteArray &bytes) override;
    QByteArray read_reply(int max_bytes) override;
    void close() override;

private:
    QSerialPort port_;
    QByteArray pending_;      // bytes read after the end of an earlier reply
    int stale_ = 0;           // how many of pending_ were waiting before the last request
};

// The names of the serial ports present, as the port is opened by.
QStringList list_serial_ports();
