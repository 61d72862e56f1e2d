#pragma once

#include "devices/full_read_records.h"
#include "devices/range_write.h"
#include "guis/block_frame.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <set>

class ChoiceBox;
class LogPane;
class QLineEdit;
class ScreenSink;
class VortexDevice;
struct RangeSettings;

// "Выходные сигналы" of the vortex screens: the range with its volume- or
// mass-flow unit (commands 15, 44, 35) and the damping (command 34). The unit
// list and the write's unit check follow the measuring mode the instrument
// was last known to be in.
class VortexOutputsBlock : public BlockFrame {
    Q_OBJECT
public:
    VortexOutputsBlock(VortexDevice &device, LogPane *log, QWidget *parent = nullptr);

    void read_main_outputs();
    void read_settings();
    void write_main_outputs();
    void write_settings();
    // The last step of the read sequence: the range, unless the medium read
    // learned the mode and so has read it already.
    void _read_outputs_if_needed();

    // Jobs' work, made on the GUI thread, told in the block's log and shown
    // in its fields while it lives: command 15 (`range_read`), and that
    // guarded as the block's read (`main_outputs_read`).
    std::function<void()> range_read();
    std::function<void()> main_outputs_read();

    // Whether the mode, or failing that the unit code, calls for mass flow;
    // nothing when neither tells.
    std::optional<bool> _flow_units_are_mass(std::optional<int> mode_code,
                                             std::optional<int> unit_code = std::nullopt) const;
    // Puts the volume- or mass-flow list into the unit drop-down when the class
    // is known; the text shown stays.
    void _apply_flow_unit_list(std::optional<int> mode_code, std::optional<int> unit_code = std::nullopt);

    // Shows what a full read gave: the unit (with its code, in the list of the
    // mode known before), the upper range and the damping; the rest stays.
    void show_full_read(const VortexFullData::Outputs &outputs);

    // The measuring mode the instrument was last known to be in: set by the
    // medium block's read and write and by the full read.
    std::optional<int> _last_vortex_mode;

    // The pause between a new range unit and the range in it
    // (wait_for_unit_change unless replaced).
    UnitChangeWait wait_after_unit_change;

    QLineEdit *lpv_entry() const { return lpv_entry_; }
    QLineEdit *upv_entry() const { return upv_entry_; }
    ChoiceBox *unit_combobox() const { return unit_combobox_; }
    QLineEdit *avg_damping_entry() const { return avg_damping_entry_; }

private:
    // The range and damping write as a job's work, told through `sink`;
    // nothing when the fields are refused (said at once) or unchanged.
    std::function<void()> outputs_write(const ScreenSink &sink);
    // Command 15's reply in the fields, the unit in the mode's list.
    void show_settings(const RangeSettings &settings);
    QList<int> flow_group_codes(const QString &group) const;

    VortexDevice &device_;
    LogPane *log_;
    QStringList _vol_flow_units;
    QStringList _mass_flow_units;
    std::set<int> _mass_flow_codes;
    QLineEdit *lpv_entry_ = nullptr;
    QLineEdit *upv_entry_ = nullptr;
    ChoiceBox *unit_combobox_ = nullptr;
    QLineEdit *avg_damping_entry_ = nullptr;
    std::optional<int> held_unit_;   // the range unit the meter holds, as last read or written
};
