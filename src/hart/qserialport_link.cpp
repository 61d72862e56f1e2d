#include "hart/qserialport_link.h"

#include "hart/serial_line_reset.h"
#include "utils/console.h"
#include "utils/system_error.h"

#include <QSerialPortInfo>
#include <cerrno>

namespace {
constexpr int WRITE_TIMEOUT_MS = 5000;

QString serial_port_error_text(const QSerialPort &port)
{
    return port_error_text(port.error(), port.errorString());
}

// A read or write that finds the device gone, or the terminal hung up, is a lost port.
QSerialPort::SerialPortError lost_as_such(QSerialPort::SerialPortError error, const QString &reported)
{
    const std::optional<int> code = reported_error_code(reported);
    const bool device_gone = code && (*code == EIO || *code == ENXIO || *code == ENODEV || *code == ENOTTY);
    if ((error == QSerialPort::ReadError || error == QSerialPort::WriteError) && device_gone)
        return QSerialPort::ResourceError;
    return error;
}
} // namespace

bool port_gone(QSerialPort::SerialPortError error, const QString &reported)
{
    error = lost_as_such(error, reported);
    return error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError;
}

QString port_error_text(QSerialPort::SerialPortError error, const QString &reported)
{
    // A missing or lost port is said as such, whatever the system's words.
    const std::optional<int> code = reported_error_code(reported);
    error = lost_as_such(error, reported);
    if (code && error != QSerialPort::DeviceNotFoundError && error != QSerialPort::ResourceError)
        return system_error_text(*code);
    switch (error) {
    case QSerialPort::NoError:
        return QStringLiteral("ошибки нет");
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("порт не найден");
    case QSerialPort::PermissionError:
        return QStringLiteral("доступ запрещён");
    case QSerialPort::OpenError:
        return QStringLiteral("порт уже открыт");
    case QSerialPort::NotOpenError:
        return QStringLiteral("порт не открыт");
    case QSerialPort::WriteError:
        return QStringLiteral("ошибка записи");
    case QSerialPort::ReadError:
        return QStringLiteral("ошибка чтения");
    case QSerialPort::ResourceError:
        return QStringLiteral("порт пропал: устройство отключено или недоступно");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("порт не поддерживает эту операцию");
    case QSerialPort::TimeoutError:
        return QStringLiteral("время ожидания истекло");
    case QSerialPort::UnknownError:
        break;
    }
    return QStringLiteral("ошибка порта %1").arg(int(error));
}

PortOpenError::PortOpenError(const QString &message, const QString &reason, bool access_denied)
    : LinkError(QStringLiteral("%1: %2").arg(message, reason).toStdString()), reason(reason),
      access_denied(access_denied)
{
}

PortOpenError port_open_refusal(const QString &name, QSerialPort::SerialPortError error, const QString &reported)
{
    const QString message = QStringLiteral("не удалось открыть порт %1").arg(name);
    const std::optional<int> code = reported_error_code(reported);
    const bool locked = error == QSerialPort::PermissionError && !code
                        && reported == QSerialPort::tr("Permission error while locking the device");
    if (locked || (code && *code == EBUSY))
        return PortOpenError(message, QStringLiteral("порт %1 занят другой программой").arg(name), false);
    const bool refused = error == QSerialPort::PermissionError && code && (*code == EACCES || *code == EPERM);
    return PortOpenError(message, port_error_text(error, reported), refused);
}

QSerialPortLink::QSerialPortLink(const QString &port_name, LinkTimeouts timeouts, hart::RetryLimits limits)
    : StreamLink(timeouts, limits), name_(port_name)
{
    clock_.start();
    port_.setPortName(port_name);
    open_port();
}

QSerialPortLink::~QSerialPortLink() = default;

void QSerialPortLink::open_port()
{
    if (!port_.open(QIODevice::ReadWrite))
        throw port_open_refusal(name_, port_.error(), port_.errorString());
    // Every setting is made, whatever another program left on the line.
    QString refused = reset_line_settings(port_);
    if (refused.isEmpty()
        && (!port_.setBaudRate(BAUD_RATE) || !port_.setDataBits(QSerialPort::Data8)
            || !port_.setParity(QSerialPort::OddParity) || !port_.setStopBits(QSerialPort::OneStop)
            || !port_.setFlowControl(QSerialPort::NoFlowControl)))
        refused = serial_port_error_text(port_);
    if (!refused.isEmpty()) {
        const PortOpenError error(QStringLiteral("не удалось настроить порт %1").arg(name_), refused, false);
        port_.close();
        throw error;
    }
}

void QSerialPortLink::check_open()
{
    if (lost_) {
        port_.close();
        try {
            open_port();
        } catch (const PortOpenError &e) {
            throw LinkError(QStringLiteral("Порт %1 пропал и снова не открывается: %2")
                                .arg(name_, e.reason)
                                .toStdString());
        }
        lost_ = false;
        console_print(QStringLiteral("ℹ️ Порт %1 пропадал и открыт снова").arg(name_));
    }
    if (!port_.isOpen())
        throw LinkError("Порт закрыт");
}

void QSerialPortLink::fail(const char *what)
{
    lost_ = port_gone(port_.error(), port_.errorString());
    throw LinkError(QStringLiteral("%1 %2: %3")
                        .arg(QString::fromUtf8(what), name_, serial_port_error_text(port_))
                        .toStdString());
}

void QSerialPortLink::send(const QByteArray &bytes)
{
    check_open();
    if (port_.write(bytes) != bytes.size())
        fail("Ошибка записи в порт");
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(WRITE_TIMEOUT_MS))
            fail("Ошибка записи в порт");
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
        fail("Ошибка чтения из порта");
    port_.clearError();
    return false;
}

qint64 QSerialPortLink::clock_us() const
{
    return clock_.nsecsElapsed() / 1000;
}

void QSerialPortLink::close()
{
    lost_ = false;
    port_.close();
}

QStringList list_serial_ports()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}
