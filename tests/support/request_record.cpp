#include "request_record.h"

namespace {

const quint8 PREAMBLE = 0xFF;
const quint8 SHORT_DELIMITER = 0x02;
const quint8 LONG_DELIMITER = 0x82;
const int SHORT_ADDRESS_BYTES = 1;
const int LONG_ADDRESS_BYTES = 5;

} // namespace

std::optional<RecordedRequest> read_request(const QByteArray &frame)
{
    int at = 0;
    while (at < frame.size() && quint8(frame[at]) == PREAMBLE)
        ++at;
    if (at == frame.size())
        return std::nullopt;
    const int start = at;
    const quint8 delimiter = quint8(frame[at]);
    if (delimiter != SHORT_DELIMITER && delimiter != LONG_DELIMITER)
        return std::nullopt;
    RecordedRequest request;
    request.long_frame = delimiter == LONG_DELIMITER;
    const int address_bytes = request.long_frame ? LONG_ADDRESS_BYTES : SHORT_ADDRESS_BYTES;
    at += 1 + address_bytes;
    if (at + 2 > frame.size())
        return std::nullopt;
    request.address = frame.mid(at - address_bytes, address_bytes);
    request.command = quint8(frame[at]);
    const int count = quint8(frame[at + 1]);
    at += 2;
    if (at + count + 1 != frame.size())
        return std::nullopt;
    request.data = frame.mid(at, count);
    quint8 checksum = 0;
    for (int i = start; i < frame.size() - 1; ++i)
        checksum ^= quint8(frame[i]);
    if (checksum != quint8(frame.back()))
        return std::nullopt;
    return request;
}

QStringList long_requests(const QList<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &frame : frames) {
        const std::optional<RecordedRequest> request = read_request(frame);
        if (!request)
            out << QStringLiteral("no request: ") + QString::fromLatin1(frame.toHex(' '));
        else if (request->long_frame)
            out << QStringLiteral("%1: %2").arg(request->command).arg(QString::fromLatin1(request->data.toHex(' ')));
    }
    return out;
}

QList<int> long_request_commands(const QList<QByteArray> &frames)
{
    QList<int> out;
    for (const QByteArray &frame : frames) {
        const std::optional<RecordedRequest> request = read_request(frame);
        if (!request)
            out << -1;
        else if (request->long_frame)
            out << request->command;
    }
    return out;
}

QList<int> long_request_commands_to(const QList<QByteArray> &frames, const QByteArray &device_id)
{
    QList<int> out;
    for (const QByteArray &frame : frames) {
        const std::optional<RecordedRequest> request = read_request(frame);
        if (request && request->long_frame && request->address.endsWith(device_id))
            out << request->command;
    }
    return out;
}

QList<int> request_commands(const QList<QByteArray> &frames)
{
    QList<int> out;
    for (const QByteArray &frame : frames) {
        const std::optional<RecordedRequest> request = read_request(frame);
        out << (request ? request->command : -1);
    }
    return out;
}

QList<QByteArray> requests_in_record(const QStringList &record)
{
    QList<QByteArray> out;
    for (const QString &line : record)
        if (line.startsWith(QStringLiteral("<- ")))
            out << QByteArray::fromHex(line.mid(3).toLatin1());
    return out;
}
