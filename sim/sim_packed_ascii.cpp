#include "sim_packed_ascii.h"

namespace sim {

namespace {

quint32 six_bit_code(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u < 0x20 || u > 0x5F)
        return '?' & 0x3F;
    return u & 0x3F;
}

} // namespace

QByteArray pack_ascii(const QString &text, int byte_count)
{
    const int chars = byte_count * 8 / 6;
    QByteArray out;
    quint32 bits = 0;
    int pending = 0;
    for (int i = 0; i < chars; ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar(' ');
        bits = (bits << 6) | six_bit_code(c);
        pending += 6;
        while (pending >= 8) {
            pending -= 8;
            out.append(char((bits >> pending) & 0xFF));
        }
    }
    if (pending > 0)
        out.append(char((bits << (8 - pending)) & 0xFF));
    return out.leftJustified(byte_count, '\0', true);
}

QString unpack_ascii(const QByteArray &bytes)
{
    QString out;
    quint32 bits = 0;
    int pending = 0;
    for (const char byte : bytes) {
        bits = (bits << 8) | quint8(byte);
        pending += 8;
        while (pending >= 6) {
            pending -= 6;
            const quint32 code = (bits >> pending) & 0x3F;
            out.append(QChar(char16_t(code < 0x20 ? code + 0x40 : code)));
        }
    }
    return out;
}

} // namespace sim
