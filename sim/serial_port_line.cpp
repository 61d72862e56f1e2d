#include "serial_port_line.h"

#include <stdexcept>

namespace sim {

namespace {
constexpr int write_timeout_ms = 1000;
} // namespace

SerialPortLine::SerialPortLine(const QString &name)
{
    port_.setPortName(name);
    if (!port_.open(QIODevice::ReadWrite))
        fail("cannot open");
    if (!port_.setBaudRate(1200) || !port_.setDataBits(QSerialPort::Data8) || !port_.setParity(QSerialPort::OddParity)
        || !port_.setStopBits(QSerialPort::OneStop) || !port_.setFlowControl(QSerialPort::NoFlowControl))
        fail("cannot set 1200 8O1 on");
}

void SerialPortLine::fail(const char *what)
{
    throw std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(what), port_.portName(), port_.errorString()).toStdString());
}

QByteArray SerialPortLine::read(int timeout_ms)
{
    if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(timeout_ms)) {
        if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError)
            fail("cannot read from");
        port_.clearError();
        return {};
    }
    return port_.readAll();
}

void SerialPortLine::write_byte(char byte)
{
    if (port_.write(&byte, 1) != 1)
        fail("cannot write to");
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(write_timeout_ms))
            fail("cannot write to");
    }
}

} // namespace sim
