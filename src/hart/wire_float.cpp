#include "hart/wire_float.h"

#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

QByteArray encode_float_be(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        throw std::range_error(QStringLiteral("Значение %1 не представимо числом одинарной точности")
                                   .arg(value, 0, 'g', 7).toStdString());
    const float f = static_cast<float>(value);
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    QByteArray out(4, '\0');
    qToBigEndian(bits, out.data());
    return out;
}

double decode_float_be(const QByteArray &bytes, int offset)
{
    const quint32 bits = qFromBigEndian<quint32>(bytes.constData() + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
