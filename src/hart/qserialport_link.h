#pragma once

#include "hart/stream_link.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QStringList>

// A port that would not open: what() names the port and the reason;
// `reason` is the system's reason in Russian (port_error_text), or that the
// port is in use, and `access_denied` is set when the system refused the user
// access to the port (its permissions), not when another program holds it.
class PortOpenError : public LinkError {
public:
    PortOpenError(const QString &message, const QString &reason, bool access_denied);
    const QString reason;
    const bool access_denied;
};

// Why the port `name` did not open, from the port's kind of error and the
// text Qt reported with it: a port another program holds (Qt's lock file on
// it, or the system saying it is busy) is «порт … занят другой программой»;
// only the system's refusal of access is a permission error.
PortOpenError port_open_refusal(const QString &name, QSerialPort::SerialPortError error, const QString &reported);

// A serial port at the HART modem's settings: 1200 baud, 8 data bits, odd
// parity, 1 stop bit, no flow control, set on every open whatever another
// program left on the line. A port found gone (a USB modem pulled out) is
// opened again by its name before the next request: the modem plugged back
// in under that name serves the meters already found, without a new search.
class QSerialPortLink : public StreamLink {
public:
    static constexpr int BAUD_RATE = 1200;

    // Opens the port by name; throws PortOpenError on failure.
    explicit QSerialPortLink(const QString &port_name, LinkTimeouts timeouts = {}, hart::RetryLimits limits = {});
    ~QSerialPortLink() override;

    void close() override;

protected:
    void send(const QByteArray &bytes) override;
    QByteArray take_received() override;
    bool wait_for_bytes(qint64 timeout_us) override;
    qint64 clock_us() const override;

private:
    // Opens port_ by its name at the modem's settings; throws PortOpenError.
    void open_port();
    void check_open();
    // Throws the port's error; a port found gone is opened again before the next request.
    [[noreturn]] void fail(const char *what);

    QSerialPort port_;
    // The port as the user named it: QSerialPort keeps a device path's last part only.
    const QString name_;
    QElapsedTimer clock_;
    bool lost_ = false;
};

// Why a port call failed, in Russian: the system's error that Qt reported
// (`reported`, the system's own words), else the kind of port error; a
// missing or lost port (also a read or write that finds the device gone)
// always as such; a kind not known here named by its number.
QString port_error_text(QSerialPort::SerialPortError error, const QString &reported);

// Whether the error says the port is gone: missing or lost, or a read or
// write that found the device gone.
bool port_gone(QSerialPort::SerialPortError error, const QString &reported);

// The names of the serial ports present, as the port is opened by.
QStringList list_serial_ports();
