#include "loop_member.h"

#include <QRegularExpression>

namespace sim {

std::optional<LoopMember> loop_member(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(electromag|vortex|generic)(?:@([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    LoopMember member;
    member.name = match.captured(1);
    if (member.name == QLatin1String("vortex"))
        member.kind = DeviceKind::Vortex;
    else if (member.name == QLatin1String("generic"))
        member.kind = DeviceKind::Generic;
    if (match.hasCaptured(2)) {
        const int address = match.captured(2).toInt();
        if (address > max_poll_address)
            return std::nullopt;
        member.address = address;
    }
    return member;
}

QByteArray loop_device_id(const QByteArray &factory_id, int address)
{
    quint32 id = 0;
    for (const char byte : factory_id.left(3))
        id = id << 8 | quint8(byte);
    id = (id + quint32(address)) & 0xFFFFFF;
    QByteArray bytes;
    bytes.append(char(id >> 16));
    bytes.append(char((id >> 8) & 0xFF));
    bytes.append(char(id & 0xFF));
    return bytes;
}

} // namespace sim
