#pragma once

#include "devices/generic_device.h"
#include "devices/vortex_device.h"
#include "guis/generic_range_block.h"
#include "guis/log_pane.h"
#include "settle.h"
#include "simulated_meter.h"

#include <QList>
#include <QMetaType>
#include <QPushButton>
#include <QStringList>
#include <memory>
#include <type_traits>

// One way the simulated meter misbehaves, as a test table names it.
struct Fault {
    enum Kind { Silent, Mute, ResponseCode };
    Kind kind = Silent;
    int command = 0;
    int code = 0;

    // The meter answers nothing at all.
    static Fault silent() { return {Silent, 0, 0}; }
    // It does not answer this command.
    static Fault mute(int command) { return {Mute, command, 0}; }
    // It answers this command with this response code (7 write protected,
    // 16 access restricted, 8 a warning, 64 not implemented, ...).
    static Fault response_code(int command, int code) { return {ResponseCode, command, code}; }
};
using Faults = QList<Fault>;
Q_DECLARE_METATYPE(Fault)

// A screen of the program on a simulated meter. What the screen's log says
// and what the meter received are counted from the last mark, so a test
// reads only what its own action did. The 3-second wait between a new range
// unit and the range in it only notes what had been sent when it began.
template <typename Screen, typename Driver>
struct ScreenFixture {
    ScreenFixture()
        : meter(std::is_base_of_v<GenericDevice, Driver>  ? sim::DeviceKind::Generic
                : std::is_base_of_v<VortexDevice, Driver> ? sim::DeviceKind::Vortex
                                                          : sim::DeviceKind::Electromag),
          screen(std::make_unique<Screen>(nullptr, meter.device))
    {
        const auto note_wait = [this](HartLink &) { requests_at_wait << requests().join(" | "); };
        if constexpr (std::is_base_of_v<GenericDevice, Driver>)
            screen->range_block()->wait_after_unit_change = note_wait;
        else
            screen->outputs_block()->wait_after_unit_change = note_wait;
    }

    // The detection record the main window sets: this model, a device type
    // without a picture unless given.
    void detect_as(const QString &model, const QString &device_id = QStringLiteral("FFFF"))
    {
        DeviceIdentity identity;
        identity.model = model;
        identity.device_id = device_id;
        screen->detected_info = identity;
    }

    // From now on the meter misbehaves in just these ways.
    void apply(const Faults &faults)
    {
        sim::Faults &f = meter.faults();
        f = sim::Faults();
        for (const Fault &fault : faults) {
            switch (fault.kind) {
            case Fault::Silent:
                f.silent = true;
                break;
            case Fault::Mute:
                f.silent_commands.insert(fault.command);
                break;
            case Fault::ResponseCode:
                f.response_code[fault.command] = static_cast<quint8>(fault.code);
                break;
            }
        }
    }

    void mark()
    {
        log_mark = all_lines().size();
        request_mark = meter.instrument->requests().size();
        requests_at_wait.clear();
    }
    QStringList all_lines() const
    {
        const QString text = screen->log()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // The log's lines since the mark.
    QStringList lines() const { return all_lines().mid(log_mark); }
    // "cmd: data hex" of each long-frame request since the mark.
    QStringList requests() const { return long_requests(meter.instrument->requests().mid(request_mark)); }
    // The command numbers of those requests.
    QList<int> commands() const { return long_request_commands(meter.instrument->requests().mid(request_mark)); }

    SimulatedMeter<Driver> meter;
    std::unique_ptr<Screen> screen;
    // At each wait, the requests sent since the mark, joined by " | ".
    QStringList requests_at_wait;
    qsizetype log_mark = 0;
    qsizetype request_mark = 0;
};

// The button of a block (or any widget) showing this text.
inline QPushButton *button_of(QWidget *block, const QString &text)
{
    for (QPushButton *button : block->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}
