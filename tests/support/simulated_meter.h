#pragma once

#include "log_recorder.h"
#include "sim_link.h"

#include <memory>

// A driver talking to a simulated instrument in process, with its log recorded.
template <typename Driver>
struct SimulatedMeter {
    explicit SimulatedMeter(sim::DeviceKind kind)
        : instrument(std::make_shared<sim::Instrument>(kind)),
          link(std::make_shared<sim::SimLink>(instrument)),
          device(std::make_shared<Driver>(nullptr, long_address(), link, log.callback()))
    {
    }

    sim::State &state() { return instrument->state(); }
    sim::Faults &faults() { return instrument->faults(); }
    QByteArray long_address() { return state().device_type + state().device_id; }

    // The command and data bytes of the long-frame requests received, each as
    // "cmd: data hex"; short frames (command 0) are left out.
    QStringList requests() const
    {
        QStringList out;
        for (const QByteArray &frame : instrument->requests()) {
            // Long frames of this tool: five preambles, 0x82, five address bytes.
            if (frame.size() < 14 || static_cast<quint8>(frame[5]) != 0x82)
                continue;
            const int count = static_cast<quint8>(frame[12]);
            out << QStringLiteral("%1: %2").arg(static_cast<quint8>(frame[11])).arg(QString::fromLatin1(frame.mid(13, count).toHex(' ')));
        }
        return out;
    }

    std::shared_ptr<sim::Instrument> instrument;
    std::shared_ptr<sim::SimLink> link;
    LogRecorder log;
    std::shared_ptr<Driver> device;   // shared, as screens hold their driver
};
