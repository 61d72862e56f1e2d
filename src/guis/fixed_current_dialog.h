#pragma once

#include "devices/fixed_current.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class BaseDevice;
class LogPane;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// How long a loop test or a trim may wait for the operator before the meter
// is returned to the measured current: "loop/idle_limit_min", whole minutes
// from 1 to 240, 10 when absent.
int loop_idle_limit_min();

// A window-modal dialog that holds the meter's current fixed: first the
// warning that the loop leaves automatic control, to be confirmed; then the
// dialog's own steps. The meter always leaves fixed current: on closing the
// dialog (the window's close button, Esc), on end_fixed_current(), when the
// dialog is destroyed, when the program quits, and after the idle limit with
// no action of the operator. A leave the meter does not confirm is said in
// the dialog and in the screen's log.
class FixedCurrentDialog : public QDialog {
    Q_OBJECT
public:
    FixedCurrentDialog(const QString &title, std::shared_ptr<BaseDevice> device, LogPane *log,
                       QWidget *parent = nullptr);
    ~FixedCurrentDialog() override;

    // Returns the meter to the measured current if it may hold a fixed one;
    // whether it does not (any more). The line `why` goes to the log first.
    bool end_fixed_current(const QString &why = {});
    void reject() override;

    QPushButton *confirm_button() const { return confirm_; }
    // What the dialog says of its last step: a refusal, or that the meter may still be fixed.
    QLabel *message_label() const { return message_; }
    QTimer *idle_timer() const { return idle_; }

protected:
    // The steps' page, shown once the warning is confirmed.
    QVBoxLayout *steps_layout() const { return steps_layout_; }
    // Called once the warning is confirmed.
    virtual void begin() {}
    // Returns the meter to the measured current whether or not it may hold a
    // fixed one; whether the meter confirmed.
    bool leave_now();
    // Each action of the operator starts the idle limit again.
    void note_activity();
    // Writes `line` to the screen's log and in the dialog; the window then
    // grows to hold its texts.
    void say(const QString &line);
    // Enter in an entry sends that entry's value, never a button's current.
    void showEvent(QShowEvent *event) override;

    std::shared_ptr<BaseDevice> device_;
    QPointer<LogPane> log_;
    FixedCurrent current_;

private:
    void fit_texts();

    void leave_when_idle();

    QStackedWidget *pages_;
    QPushButton *confirm_;
    QWidget *steps_;
    QVBoxLayout *steps_layout_;
    QLabel *message_;
    QTimer *idle_;
    int idle_limit_min_;
    bool closed_ = false;   // closed once: the meter's return was tried and told then
};
