#pragma once

#include "guis/electromag_outputs_block.h"
#include "guis/log_pane.h"
#include "simulated_meter.h"

#include <QPushButton>
#include <QStringList>
#include <memory>

// An electromagnetic screen on a simulated meter, with the detection record
// the main window would set (a device type without a picture); the 3-second
// pause between commands 44 and 35 is replaced by a note of what had been
// sent when it began.
template <typename Screen, typename Driver>
struct ScreenOnMeter {
    explicit ScreenOnMeter(const QString &model)
        : meter(sim::DeviceKind::Electromag), screen(std::make_unique<Screen>(nullptr, meter.device))
    {
        DeviceIdentity identity;
        identity.model = model;
        identity.device_id = QStringLiteral("FFFF");
        screen->detected_info = identity;
        screen->outputs_block()->wait_after_unit_change = [this] { requests_at_wait << sent().join(" | "); };
    }

    QStringList lines() const
    {
        const QString text = screen->log()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    // Lines and requests from here on.
    void mark()
    {
        lines_before = lines().size();
        requests_before = meter.requests().size();
    }
    QStringList new_lines() const { return lines().mid(lines_before); }
    QStringList sent() const { return meter.requests().mid(requests_before); }

    // Faults named in a test table, separated by commas: "silent", "rc7@129"
    // (response code 7 to command 129), "mute@20" (no answer to command 20).
    void apply(const QString &faults)
    {
        for (const QString &fault : faults.split(',', Qt::SkipEmptyParts))
            apply_one(fault);
    }
    void apply_one(const QString &fault)
    {
        auto &f = meter.faults();
        if (fault == "silent")
            f.silent = true;
        else if (fault.startsWith("rc"))
            f.response_code[fault.section('@', 1).toInt()] = static_cast<quint8>(fault.section('@', 0, 0).mid(2).toInt());
        else if (fault.startsWith("mute@"))
            f.silent_commands.insert(fault.section('@', 1).toInt());
        else
            qFatal("unknown fault %s", qPrintable(fault));
    }

    SimulatedMeter<Driver> meter;
    std::unique_ptr<Screen> screen;
    QStringList requests_at_wait;
    int lines_before = 0;
    int requests_before = 0;
};

// The button of a block (or any widget) showing this text.
inline QPushButton *button_of(QWidget *block, const QString &text)
{
    for (QPushButton *button : block->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}
