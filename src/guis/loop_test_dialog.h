#pragma once

#include "guis/fixed_current_dialog.h"

#include <optional>

class QLineEdit;

// «Проверка токовой петли»: the current fixed at 4, 8, 12, 16 or 20 mA or a
// typed value, the current the meter confirms, what the control system or an
// ammeter shows and the difference; «Выйти из режима» returns the meter to
// the measured current.
class LoopTestDialog : public FixedCurrentDialog {
    Q_OBJECT
public:
    LoopTestDialog(std::shared_ptr<BaseDevice> device, LogPane *log, QWidget *parent = nullptr);

    // Fixes the current at `milliamperes` (after the range check).
    void fix(double milliamperes);
    // Fixes the typed current.
    void fix_typed();
    // «Выйти из режима»: the dialog closes once the meter confirms.
    void leave();

    QPushButton *value_button(double milliamperes) const;
    QLineEdit *value_entry() const { return value_entry_; }
    QPushButton *fix_typed_button() const { return fix_typed_; }
    QLabel *confirmed_label() const { return confirmed_; }
    QLineEdit *reading_entry() const { return reading_entry_; }
    QLabel *difference_label() const { return difference_; }
    QPushButton *leave_button() const { return leave_; }

private:
    void show_difference();

    QList<QPushButton *> value_buttons_;
    QLineEdit *value_entry_;
    QPushButton *fix_typed_;
    QLabel *confirmed_;
    QLineEdit *reading_entry_;
    QLabel *difference_;
    QPushButton *leave_;
    std::optional<double> confirmed_ma_;
};
