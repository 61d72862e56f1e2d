#pragma once

#include "devices/full_read_records.h"
#include "devices/vortex_modes.h"
#include "devices/vortex_specific.h"
#include "guis/block_frame.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

class ChoiceBox;
class LogPane;
class QLabel;
class QLineEdit;
class ScreenSink;
class VortexDevice;
class VortexOutputsBlock;

// "Параметры среды" of the vortex screens: the measuring mode and the medium
// values of the mode's branch (command 144 reads both branches, command 149
// writes one value at a time). The mode it learns or writes is handed to the
// outputs block, whose unit list and write check follow it.
class VortexMediaBlock : public BlockFrame {
    Q_OBJECT
public:
    VortexMediaBlock(VortexDevice &device, LogPane *log, VortexOutputsBlock *outputs, QWidget *parent = nullptr);

    void read_media_params();
    void write_media_params();
    // The user chose a mode: the rows follow it, and a branch with an empty
    // value is read. Nothing is written.
    void _on_media_mode_change();
    // Reads one branch ("liquid" or "gas") into its rows.
    void _load_media_branch(const QString &branch);

    // The mode whose label the list shows, or nothing.
    std::optional<int> _current_mode_code() const;
    // Shows the rows of the values the mode needs (vortex_mode_needs), all
    // four without a mode, placed from row 1 down without gaps; a steam mode
    // names its pressure and temperature for the steam, and one that needs
    // none says so. A hidden row keeps its entry's text.
    void _update_media_visibility();

    // Shows what a full read gave: the mode (handed to the outputs block) and
    // each value there; the unit labels stay.
    void show_full_read(const VortexMedia &media);

    ChoiceBox *media_mode_combobox() const { return media_mode_combobox_; }
    QLineEdit *liquid_density_entry() const { return liquid_density_entry_; }
    QLineEdit *gas_density_entry() const { return gas_density_entry_; }
    QLineEdit *gas_press_entry() const { return gas_press_entry_; }
    QLineEdit *gas_temp_entry() const { return gas_temp_entry_; }
    QLabel *liquid_density_unit_label() const { return liquid_density_unit_label_; }
    QLabel *gas_density_unit_label() const { return gas_density_unit_label_; }
    QLabel *gas_press_unit_label() const { return gas_press_unit_label_; }
    QLabel *gas_temp_unit_label() const { return gas_temp_unit_label_; }
    QLabel *no_medium_note() const { return no_medium_note_; }

    // The unit codes the two density labels stand for at construction.
    const int _liquid_density_unit_code = 91;
    const int _gas_density_unit_code = 92;

private:
    // One medium value: its row, which modes need it, and its write.
    struct MediaRow {
        QString branch;   // "liquid" or "gas": the command 144 reply that holds it
        VortexMediumValue value;
        QString written;   // "записано": the verb of the success line
        CommandResult (VortexSpecificMixin::*write)(double, std::optional<int>);
        QLabel *label = nullptr;
        QLineEdit *entry = nullptr;
        QLabel *unit = nullptr;
    };
    MediaRow make_row(MediaRow row, QLineEdit *&entry, QLabel *&unit, const QString &unit_text);
    // Shows the values of a branch's reply: its entries and density unit.
    void show_branch(const QString &branch, const VortexMedia &media);
    // A job's work: one branch read into its rows while `block` lives; says whether it came.
    static bool load_branch(VortexDevice &device, const ScreenSink &sink, const QPointer<VortexMediaBlock> &block,
                            const QString &branch);
    // The mode the liquid branch gave: in the list, as read, and for the outputs block.
    void show_mode_read(int mode);
    void _apply_unit_label(QLabel *label, std::optional<int> unit_code);

    VortexDevice &device_;
    LogPane *log_;
    VortexOutputsBlock *outputs_;
    ChoiceBox *media_mode_combobox_ = nullptr;
    QLineEdit *liquid_density_entry_;
    QLineEdit *gas_density_entry_;
    QLineEdit *gas_press_entry_;
    QLineEdit *gas_temp_entry_;
    QLabel *liquid_density_unit_label_;
    QLabel *gas_density_unit_label_;
    QLabel *gas_press_unit_label_;
    QLabel *gas_temp_unit_label_;
    QLabel *no_medium_note_;
    // The rows in display order: the liquid density, then the gas branch's.
    std::vector<MediaRow> _media_rows;
};
