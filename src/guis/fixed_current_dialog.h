#pragma once

#include "devices/fixed_current.h"

#include <QDialog>
#include <QPointer>
#include <functional>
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
//
// Each step (a fix, a trim, a return) is one job on the meter's port; no
// step starts while the port is busy. A return's job holds what it needs, so
// it goes out and is told in the log also when the dialog is gone meanwhile.
class FixedCurrentDialog : public QDialog {
    Q_OBJECT
public:
    FixedCurrentDialog(const QString &title, std::shared_ptr<BaseDevice> device, LogPane *log,
                       QWidget *parent = nullptr);
    ~FixedCurrentDialog() override;

    // Returns the meter to the measured current if it may hold a fixed one
    // (as a job); the line `why` goes to the log first.
    void end_fixed_current(const QString &why = {});
    void reject() override;

    QPushButton *confirm_button() const { return confirm_; }
    // What the dialog says of its last step: a refusal, or that the meter may still be fixed.
    QLabel *message_label() const { return message_; }
    QTimer *idle_timer() const { return idle_; }

protected:
    // How a step's job tells a line: in the screen's log, and in the dialog while it lives.
    using Tell = std::function<void(const QString &line)>;

    // The steps' page, shown once the warning is confirmed.
    QVBoxLayout *steps_layout() const { return steps_layout_; }
    // Called once the warning is confirmed.
    virtual void begin() {}
    // Returns the meter to the measured current whether or not it may hold a
    // fixed one (as a job); `left` runs once the meter has confirmed.
    void leave_now(std::function<void()> left);
    // Each action of the operator starts the idle limit again.
    void note_activity();
    // Writes `line` to the screen's log and in the dialog; the window then
    // grows to hold its texts.
    void say(const QString &line);
    // The same, for a step's job; made on the GUI thread.
    Tell teller();
    // A job's part of end_fixed_current(): whether the meter holds no fixed current any more.
    static bool end_work(FixedCurrent &current, const Tell &tell, const QString &why = {});
    // Once a job's return is over: one the meter did not confirm is tried
    // again after the idle limit, while the dialog is open.
    void after_leave(bool left);
    // Enter in an entry sends that entry's value, never a button's current.
    void showEvent(QShowEvent *event) override;

    std::shared_ptr<BaseDevice> device_;
    QPointer<LogPane> log_;
    // Shared with the steps' jobs, which may outlive the dialog.
    std::shared_ptr<FixedCurrent> current_;

private:
    // Returns the meter to the measured current; whether it confirmed.
    static bool leave_work(FixedCurrent &current, const Tell &tell);
    void show_message(const QString &line);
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
