#pragma once

#include "instrument.h"
#include "loop.h"

#include <QStringList>
#include <memory>

// A loop of simulated meters, {"electromag@1", "vortex@4"}: each at its
// polling address, with a device id of its own (the address as its last byte).
inline std::shared_ptr<sim::Loop> loop_of(const QStringList &members)
{
    auto loop = std::make_shared<sim::Loop>();
    for (const QString &member : members) {
        const bool vortex = member.startsWith(QStringLiteral("vortex"));
        auto instrument =
            std::make_shared<sim::Instrument>(vortex ? sim::DeviceKind::Vortex : sim::DeviceKind::Electromag);
        const int address = member.section(QLatin1Char('@'), 1).toInt();
        instrument->state().poll_address = address;
        instrument->state().device_id = QByteArray::fromHex("0010") + QByteArray(1, char(address));
        loop->add(instrument);
    }
    return loop;
}
