#pragma once

#include "instrument.h"
#include "loop.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <memory>

// A loop of simulated instruments, {"electromag@1", "vortex@4", "generic@3"}:
// each at its polling address, with a device id of its own (the address as its
// last byte). The generic transmitters are as `generics` says, the first for
// the first of them and so on (the last for any after it; none: as they come).
inline std::shared_ptr<sim::Loop> loop_of(const QStringList &members,
                                          const QList<sim::GenericIdentity> &generics = {})
{
    auto loop = std::make_shared<sim::Loop>();
    int generic = 0;
    for (const QString &member : members) {
        std::shared_ptr<sim::Instrument> instrument;
        if (member.startsWith(QStringLiteral("generic")))
            instrument = std::make_shared<sim::Instrument>(
                generics.isEmpty() ? sim::GenericIdentity{} : generics.value(std::min(generic++, int(generics.size()) - 1)));
        else if (member.startsWith(QStringLiteral("vortex")))
            instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Vortex);
        else
            instrument = std::make_shared<sim::Instrument>(sim::DeviceKind::Electromag);
        const int address = member.section(QLatin1Char('@'), 1).toInt();
        instrument->state().poll_address = address;
        instrument->state().device_id = QByteArray::fromHex("0010") + QByteArray(1, char(address));
        loop->add(instrument);
    }
    return loop;
}
