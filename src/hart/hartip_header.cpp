/*
 * Builds HART-IP messages and cuts them out of received bytes, with two-byte numbers sent high
 * byte first. StreamReader for a connection and datagram_message for a datagram both decode the
 * header, have header_fault judge it, and then use its byte count to find the body. The reader
 * keeps state between calls: bytes go in through add, and next is to be called until it gives
 * nothing.
 */
#include "hart/hartip_header.h"

namespace hartip {

namespace {
quint8 hartip_byte(const QByteArray &b, int i)
{
    // Where char is signed, a byte of 0xFF would widen to -1 and spoil the word put together from
    // it.
    return static_cast<quint8>(b[i]);
}
quint16 hartip_word(const QByteArray &b, int i)
{
    return quint16(hartip_byte(b, i) << 8 | hartip_byte(b, i + 1));
}
} // namespace

QByteArray encode(MessageType type, MessageId id, quint16 sequence, const QByteArray &body, quint8 status,
                  quint8 version)
{
    // The count covers the header: a body of 10 bytes gives 18, sent as 0x00 0x12.
    const int count = HEADER_LENGTH + int(body.size());
    QByteArray message;
    message.reserve(count);
    message.append(char(version));
    message.append(char(type));
    message.append(char(id));
    message.append(char(status));
    message.append(char(sequence >> 8));
    message.append(char(sequence & 0xFF));
    message.append(char(count >> 8 & 0xFF));
    message.append(char(count & 0xFF));
    message.append(body);
    return message;
}

std::optional<Header> decode_header(const QByteArray &bytes)
{
    if (bytes.size() < HEADER_LENGTH)
        return std::nullopt;
    Header h;
    h.version = hartip_byte(bytes, 0);
    h.type = hartip_byte(bytes, 1);
    h.id = hartip_byte(bytes, 2);
    h.status = hartip_byte(bytes, 3);
    h.sequence = hartip_word(bytes, 4);
    h.byte_count = hartip_word(bytes, 6);
    return h;
}

QString header_fault(const Header &header, quint8 version)
{
    if (header.version < VERSION || header.version > version)
        return QStringLiteral("версия протокола %1, ожидалась %2").arg(header.version).arg(version);
    switch (MessageType(header.type)) {
    case MessageType::Request:
    case MessageType::Response:
    case MessageType::Publish:
    case MessageType::Error:
    case MessageType::Nak:
        break;
    default:
        return QStringLiteral("неизвестный тип сообщения %1").arg(header.type);
    }
    // StreamReader subtracts the header's length from this count to size the body, so a smaller
    // one would give a negative length.
    if (header.byte_count < HEADER_LENGTH)
        return QStringLiteral("длина сообщения %1 байт меньше заголовка").arg(header.byte_count);
    if (header.byte_count > MAX_MESSAGE_LENGTH)
        return QStringLiteral("длина сообщения %1 байт больше любого сообщения HART-IP (до %2 байт)")
            .arg(header.byte_count)
            .arg(MAX_MESSAGE_LENGTH);
    return {};
}

void StreamReader::add(const QByteArray &bytes)
{
    if (fault_.isEmpty())
        buffer_ += bytes;
}

std::optional<Message> StreamReader::next()
{
    const auto header = decode_header(buffer_);
    if (!header || !fault_.isEmpty())
        return std::nullopt;
    fault_ = header_fault(*header, version_);
    if (!fault_.isEmpty()) {
        // After a fault add takes no more bytes, so buffered() stays 0 from here on.
        buffer_.clear();
        return std::nullopt;
    }
    // With a count of 18 and 12 bytes in, nothing is removed, and the header is decoded anew at
    // the next call.
    if (buffer_.size() < header->byte_count)
        return std::nullopt;
    Message message{*header, buffer_.mid(HEADER_LENGTH, header->byte_count - HEADER_LENGTH)};
    buffer_.remove(0, header->byte_count);
    return message;
}

std::optional<Message> datagram_message(const QByteArray &datagram, QString *fault, quint8 version)
{
    const auto header = decode_header(datagram);
    QString why;
    if (!header)
        why = QStringLiteral("датаграмма короче заголовка (%1 байт)").arg(datagram.size());
    else
        why = header_fault(*header, version);
    // An empty reason means that the header was decoded, so it may be read here.
    if (why.isEmpty() && header->byte_count != datagram.size())
        why = QStringLiteral("длина сообщения %1 байт, а в датаграмме %2").arg(header->byte_count).arg(datagram.size());
    if (!why.isEmpty()) {
        if (fault)
            *fault = why;
        return std::nullopt;
    }
    return Message{*header, datagram.mid(HEADER_LENGTH)};
}

} // namespace hartip
