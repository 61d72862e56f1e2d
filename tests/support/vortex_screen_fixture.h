#pragma once

#include "guis/log_pane.h"
#include "guis/vortex_outputs_block.h"
#include "simulated_meter.h"

#include <QStringList>

// A vortex screen on a simulated meter: the screen's log and the requests
// the instrument received, both counted from the last mark, so a test reads
// only what its own action did. The 3-second wait only counts.
template <typename Screen, typename Driver>
struct VortexScreenFixture {
    VortexScreenFixture() : meter(sim::DeviceKind::Vortex), screen(nullptr, meter.device)
    {
        screen.outputs_block()->wait_after_unit_change = [this] { ++waits; };
    }

    void mark()
    {
        log_mark = all_lines().size();
        request_mark = meter.requests().size();
        waits = 0;
    }
    QStringList all_lines() const
    {
        const QString text = screen.log()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    QStringList lines() const { return all_lines().mid(log_mark); }
    // "cmd: data hex" of each long-frame request since the mark.
    QStringList requests() const { return meter.requests().mid(request_mark); }
    // The command numbers of those requests.
    QList<int> commands() const
    {
        QList<int> out;
        for (const QString &r : requests())
            out << r.section(QLatin1Char(':'), 0, 0).toInt();
        return out;
    }

    SimulatedMeter<Driver> meter;
    Screen screen;
    int waits = 0;
    qsizetype log_mark = 0;
    qsizetype request_mark = 0;
};
