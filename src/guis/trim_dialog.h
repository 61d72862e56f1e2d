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
    // What a step's job came to, for the dialog to show.
    struct Step {
        Point point = Point::Over;   // the point the current is fixed at now
        QStringList summary;         // the step's lines for the summary
        bool left = true;            // once over: whether the meter holds no fixed current any more
    };

    // The job's part of fixing the current of `point`; a fix the meter
    // refuses ends the trim.
    static void fix_point_work(FixedCurrent &current, const Tell &tell, Point point, Step &step);
    // The job's part of ending the trim: `line` said, back to the measured current.
    static void finish_work(FixedCurrent &current, const Tell &tell, const QString &line, Step &step);
    // Shows what a step's job came to: the prompt for the ammeter's reading
    // at the point fixed, or once over, the summary.
    void show_step(const Step &step);

    Point point_ = Point::Zero;
    QLabel *prompt_;
    QLineEdit *reading_entry_;
    QPushButton *send_;
    QLabel *summary_;
    QStringList summary_lines_;
};
