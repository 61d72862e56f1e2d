#include "sim_float.h"

#include <QtEndian>
#include <cstring>

namespace sim {

void append_float(QByteArray &out, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char be[4];
    qToBigEndian(bits, be);
    out.append(be, 4);
}

float float_at(const QByteArray &bytes, int offset)
{
    const quint32 bits = qFromBigEndian<quint32>(bytes.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace sim
