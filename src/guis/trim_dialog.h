#pragma once

#include "guis/fixed_current_dialog.h"

#include <optional>

class QLineEdit;

// «Подстройка тока 4–20 мА», step by step: the current fixed at 4 mA, the
// reference ammeter's reading typed and sent as the zero trim (command 45);
// the current fixed at 20 mA, the reading sent as the gain trim (command 46);
// then the meter returns to the measured current and the dialog shows the
// readings with what became of them. A reading more than 10 % off is refused
// before anything is sent; a step the meter refuses ends the trim and returns
// the meter to the measured current.
class TrimDialog : public FixedCurrentDialog {
    Q_OBJECT
public:
    TrimDialog(std::shared_ptr<BaseDevice> device, LogPane *log, QWidget *parent = nullptr);

    // Sends the typed reading as the trim of the point the current is fixed at.
    void send_reading();

    QLabel *prompt_label() const { return prompt_; }
    QLineEdit *reading_entry() const { return reading_entry_; }
    QPushButton *send_button() const { return send_; }
    QLabel *summary_label() const { return summary_; }

protected:
    void begin() override;

private:
    enum class Point { Zero, Gain, Over };

    // Fixes the current of `point` and asks for the ammeter's reading.
    void fix_point(Point point);
    // Ends the trim: back to the measured current, the summary shown.
    void finish(const QString &line);

    Point point_ = Point::Zero;
    QLabel *prompt_;
    QLineEdit *reading_entry_;
    QPushButton *send_;
    QLabel *summary_;
    QStringList summary_lines_;
};
