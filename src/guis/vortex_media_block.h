#pragma once

#include "guis/block_frame.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class ChoiceBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The vortex screen's block "Параметры среды": the measuring mode and the
// medium values of the mode's branch. Only the widgets and which rows show;
// the screen reads and writes them.
class VortexMediaBlock : public BlockFrame {
    Q_OBJECT
public:
    explicit VortexMediaBlock(QWidget *parent = nullptr);

    // The mode whose label the list shows, or nothing.
    std::optional<int> mode_code() const;

    // Shows the liquid row for a liquid mode, the gas rows for any other mode,
    // all four without a mode, placed from row 1 down without gaps. A hidden
    // row keeps its entry's text.
    void show_rows_for(std::optional<int> mode);

    QPushButton *read_button;
    QPushButton *write_button;
    ChoiceBox *media_mode_combobox;
    QLineEdit *liquid_density_entry;
    QLineEdit *gas_density_entry;
    QLineEdit *gas_press_entry;
    QLineEdit *gas_temp_entry;
    QLabel *liquid_density_unit_label;
    QLabel *gas_density_unit_label;
    QLabel *gas_press_unit_label;
    QLabel *gas_temp_unit_label;

    // The unit codes the two density labels stand for at construction.
    const int _liquid_density_unit_code = 91;
    const int _gas_density_unit_code = 92;

    struct MediaRow {
        QLabel *label;
        QLineEdit *entry;
        QLabel *unit;
    };
    // Each branch's rows, "liquid" and "gas", in display order.
    std::map<QString, std::vector<MediaRow>> _media_rows;

private:
    MediaRow make_row(const QString &label, QLineEdit *&entry, QLabel *&unit, const QString &unit_text);
};
