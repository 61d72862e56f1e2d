#include "hart/qserialport_link.h"

#include <QSerialPortInfo>

namespace {
constexpr int WRITE_TIMEOUT_MS = 5000;

LinkError port_error(const QSerialPort &port, const char *what)
{
    return LinkError(QStringLiteral("%1 %2: %3")
                         .arg(QString::fromUtf8(what), port.portName(), port.errorString())
                         .toStdString());
}
} // namespace

PortOpenError::PortOpenError(const QString &message, const QString &reason, bool access_denied)
    : LinkError(QStringLiteral("%1: %2").arg(message, reason).toStdString()), reason(reason),
      access_denied(access_denied)
{
}

QSerialPortLink::QSerialPortLink(const QString &port_name, LinkTimeouts timeouts)
    : StreamLink(timeouts)
{
    clock_.start();
    port_.setPortName(port_name);
    if (!port_.open(QIODevice::ReadWrite))
        throw PortOpenError(QStringLiteral("не удалось открыть порт %1").arg(port_name), port_.errorString(),
                            port_.error() == QSerialPort::PermissionError);
    if (!port_.setBaudRate(BAUD_RATE) || !port_.setParity(QSerialPort::OddParity)) {
        const PortOpenError error(QStringLiteral("не удалось настроить порт %1").arg(port_name),
                                  port_.errorString(), false);
        port_.close();
        throw error;
    }
}

QSerialPortLink::~QSerialPortLink() = default;

void QSerialPortLink::check_open() const
{
    if (!port_.isOpen())
        throw LinkError("Порт закрыт");
}

void QSerialPortLink::send(const QByteArray &bytes)
{
    check_open();
    if (port_.write(bytes) != bytes.size())
        throw port_error(port_, "Ошибка записи в порт");
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(WRITE_TIMEOUT_MS))
            throw port_error(port_, "Ошибка записи в порт");
    }
}

QByteArray QSerialPortLink::take_received()
{
    check_open();
    return port_.readAll();
}

bool QSerialPortLink::wait_for_bytes(qint64 timeout_us)
{
    check_open();
    const int timeout_ms = int((timeout_us + 999) / 1000);
    if (port_.waitForReadyRead(timeout_ms))
        return true;
    if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError)
        throw port_error(port_, "Ошибка чтения из порта");
    port_.clearError();
    return false;
}

qint64 QSerialPortLink::clock_us() const
{
    return clock_.nsecsElapsed() / 1000;
}

void QSerialPortLink::close()
{
    port_.close();
}

QStringList list_serial_ports()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}
