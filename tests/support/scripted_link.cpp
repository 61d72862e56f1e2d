#include "scripted_link.h"

#include <QThread>

void ScriptedLink::write_all(const QByteArray &bytes)
{
    if (!write_failure_.isEmpty()) {
        const QString message = write_failure_;
        write_failure_.clear();
        throw LinkError(message.toStdString());
    }
    writes << bytes;
    request_ = bytes;
}

LinkReply ScriptedLink::read_reply(int max_bytes)
{
    if (replies_.empty())
        return {};
    QByteArray reply = replies_.front();
    replies_.pop_front();
    if (reply.size() > max_bytes) {
        replies_.push_front(reply.mid(max_bytes));
        reply.truncate(max_bytes);
    }
    return {reply, hart::parse_reply(reply, request_)};
}

void ScriptedLink::pause(qint64 us)
{
    pauses << us;
    QThread::usleep(static_cast<unsigned long>(us));
}

namespace {
QByteArray slave_frame(char delimiter, const QByteArray &address, int command, const QByteArray &data,
                       int response_code, int device_status, int preambles)
{
    QByteArray body;
    body.append(delimiter);
    body.append(address);
    body.append(static_cast<char>(command));
    body.append(static_cast<char>(data.size() + 2));
    body.append(static_cast<char>(response_code));
    body.append(static_cast<char>(device_status));
    body.append(data);
    char sum = 0;
    for (char c : body)
        sum ^= c;
    return QByteArray(preambles, '\xff') + body + sum;
}
} // namespace

QByteArray reply_frame(const QByteArray &address, int command, const QByteArray &data,
                       int response_code, int device_status, int preambles)
{
    return slave_frame(address.size() == 5 ? '\x86' : '\x06', address, command, data, response_code,
                       device_status, preambles);
}

QByteArray burst_frame(const QByteArray &address, int command, const QByteArray &data)
{
    return slave_frame('\x81', address, command, data, 0, 0, 5);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
