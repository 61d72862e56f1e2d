#pragma once

#include "devices/device_records.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class BaseDevice;
class DeviceStatusLine;
class LogPane;
class QLabel;
class QScrollArea;
class QSplitter;
class ReadingsBlock;
class ScreenSink;

// The identity found by detection (`detected`), else the instrument's answer
// to command 0; an error is written as "{error_line}: {e}" and gives nothing.
// Made in a job's work as well.
std::optional<DeviceIdentity> known_identity(const std::optional<DeviceIdentity> &detected, BaseDevice &device,
                                             const ScreenSink &log, const QString &error_line);

// What the main window knows of an instrument's screen: it is built with the
// screen area and the driver, fills the screen area while shown, carries the
// identity found by detection and a log pane. The operations a screen may
// offer are virtual; `offers_*` says which of them the screen has, so the
// window calls whichever it finds. A screen is a stack of blocks, each owning
// its widgets and its reads and writes; the screen runs the read sequence
// over them and, at the service level, the full read.
class ReaderFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Set by the main window right after construction; nothing until then.
    std::optional<DeviceIdentity> detected_info;

    virtual LogPane *log() const = 0;
    // The live readings and their continuous reading; nothing for a screen
    // without them.
    virtual ReadingsBlock *readings_block() const { return nullptr; }

    // What the screen reads from the meter now, if anything: blocks of its
    // read sequence are still to be read, or its continuous reading runs.
    // Nothing else may use the port meanwhile.
    enum class Reading { Nothing, Blocks, Continuous };
    virtual Reading reading() const;

    virtual bool offers_read_all() const { return false; }
    virtual void read_all() {}
    virtual bool offers_read_device_info() const { return false; }
    virtual void read_device_info() {}
    virtual bool offers_read_all_and_save() const { return false; }
    virtual void read_all_and_save() {}

    // Returns the meter to the measured current when a loop test or a trim
    // holds it fixed (the window calls it when it hides the screen or closes).
    virtual void end_fixed_current() {}

    // While the instrument's port is busy, the blocks take no input (no
    // second exchange starts); the log pane can still be read and scrolled.
    void set_exchanges_enabled(bool enabled);

    // The meter's name on top of the screen (the main window gives it, and
    // gives it anew when the meter's tag changes).
    void show_title(const QString &title);
    const QString &title() const { return title_text_; }

    // The blocks scroll here when the window is lower than they are.
    QScrollArea *blocks_area() const { return blocks_area_; }
    // Between the blocks and the log pane; the user drags it.
    QSplitter *splitter() const { return splitter_; }
    // The meter's status above the blocks, following every reply of the
    // screen's driver and the samples of its continuous reading.
    DeviceStatusLine *status_line() const { return status_line_; }

protected:
    // The meter's name and the status line of `device` on top; the screen's blocks from top to bottom, 10 px in from the sides (the
    // first 4 px below the top, 2 px between blocks), scrolling when the
    // window is lower than they are; under them, past a splitter whose place
    // is remembered, the log pane, always in sight, 10 px above the bottom.
    void stack_blocks(const std::shared_ptr<BaseDevice> &device, const QList<QWidget *> &blocks, LogPane *log);

private:
    QList<QPointer<QWidget>> blocks_;
    QString title_text_;
    QLabel *title_ = nullptr;
    QScrollArea *blocks_area_ = nullptr;
    QSplitter *splitter_ = nullptr;
    DeviceStatusLine *status_line_ = nullptr;
};
