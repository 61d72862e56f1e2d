#pragma once

#include "guis/block_frame.h"
#include "guis/fixed_current_dialog.h"

#include <QPointer>
#include <memory>

class BaseDevice;
class LogPane;

// "Пуско-наладка" of the service screens: the loop test, the trim of the
// 4–20 mA output (each in its window-modal dialog) and the reset of the
// meter's "configuration changed" flag (command 38).
class CommissioningBlock : public BlockFrame {
    Q_OBJECT
public:
    CommissioningBlock(std::shared_ptr<BaseDevice> device, LogPane *log, QWidget *parent = nullptr);

    void open_loop_test();
    void open_trim();
    void reset_configuration_changed();
    // Closes the open dialog, which returns the meter to the measured current
    // before this returns: the window may close the port right after.
    void end_fixed_current();

    // The loop test's or the trim's dialog while one is open.
    FixedCurrentDialog *dialog() const { return dialog_; }

private:
    void open(FixedCurrentDialog *dialog);

    std::shared_ptr<BaseDevice> device_;
    LogPane *log_;
    QPointer<FixedCurrentDialog> dialog_;
};
