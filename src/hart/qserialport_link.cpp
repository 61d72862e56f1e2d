#include "hart/qserialport_link.h"

#include "hart/hart_frame.h"

#include <QDeadlineTimer>
#include <QSerialPortInfo>
#include <algorithm>

namespace {
constexpr int WRITE_TIMEOUT_MS = 5000;

LinkError port_error(const QSerialPort &port, const char *what)
{
    return LinkError(QStringLiteral("%1 %2: %3")
                         .arg(QString::fromUtf8(what), port.portName(), port.errorString())
                         .toStdString());
}
} // namespace

QSerialPortLink::QSerialPortLink(const QString &port_name)
{
    port_.setPortName(port_name);
    if (!port_.open(QIODevice::ReadWrite))
        throw port_error(port_, "Не удалось открыть порт");
    if (!port_.setBaudRate(BAUD_RATE) || !port_.setParity(QSerialPort::OddParity)) {
        const LinkError error = port_error(port_, "Не удалось настроить порт");
        port_.close();
        throw error;
    }
}

QSerialPortLink::~QSerialPortLink() = default;

void QSerialPortLink::write_all(const QByteArray &bytes)
{
    if (!port_.isOpen())
        throw LinkError("Порт закрыт");
    // Whatever is waiting now arrived before this request: it is no reply to it.
    stale_ = pending_.size() + static_cast<int>(port_.bytesAvailable());
    if (port_.write(bytes) != bytes.size())
        throw port_error(port_, "Ошибка записи в порт");
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(WRITE_TIMEOUT_MS))
            throw port_error(port_, "Ошибка записи в порт");
    }
}

QByteArray QSerialPortLink::read_reply(int max_bytes)
{
    if (!port_.isOpen())
        throw LinkError("Порт закрыт");
    QByteArray buffer = pending_;
    pending_.clear();
    const QDeadlineTimer deadline(READ_TIMEOUT_MS);
    while (true) {
        buffer.append(port_.readAll());
        const auto end = hart::complete_reply_end(buffer, stale_);
        if (end || buffer.size() >= max_bytes) {
            const int cut = std::min(end.value_or(max_bytes), max_bytes);
            pending_ = buffer.mid(cut);
            buffer.truncate(cut);
            break;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        if (!port_.waitForReadyRead(static_cast<int>(left))) {
            if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError)
                throw port_error(port_, "Ошибка чтения из порта");
            port_.clearError();
            break;
        }
    }
    stale_ = std::max(0, stale_ - static_cast<int>(buffer.size()));
    return buffer;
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
