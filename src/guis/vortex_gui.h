#pragma once

#include "devices/vortex_device.h"
#include "guis/reader_frame.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class BlockFrame;
class ChoiceBox;
class LogPane;
class PictureLabel;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ReadingsTable;
class VortexMediaBlock;

// What the information block shows: the model, the device type code whose
// picture it shows and the tag; a missing part shows "—" (no picture for
// a missing code).
struct ShownDeviceInfo {
    std::optional<QString> model;
    std::optional<QString> device_id;
    std::optional<QString> tag;
};

// The vortex flowmeter's user screen: identity and tag, live readings, the
// range with its volume- or mass-flow unit list and the damping, the medium
// block, and the log pane.
class VortexReaderFrame : public ReaderFrame {
    Q_OBJECT
public:
    VortexReaderFrame(QWidget *parent, std::shared_ptr<VortexDevice> device);

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    bool offers_read_device_info() const override { return true; }

    // Information, readings, medium, then the outputs unless the medium read
    // has already read them; one block per turn of the event loop.
    void read_all() override;

    // Handlers.
    void read_device_info() override;
    virtual void update_device_info(const ShownDeviceInfo &info);
    void write_tag();
    void read_current_values();
    void read_main_outputs();
    void write_main_outputs();
    void read_media_params();
    void write_media_params();
    void _on_media_mode_change();

    // Outputs block.
    void read_settings();
    void write_settings();
    void _read_outputs_if_needed();
    // Whether the mode, or failing that the unit code, calls for mass flow;
    // nothing when neither tells.
    std::optional<bool> _flow_units_are_mass(std::optional<int> mode_code,
                                             std::optional<int> unit_code = std::nullopt) const;
    // Puts the volume- or mass-flow list into the unit drop-down when the class
    // is known; the text shown stays.
    void _apply_flow_unit_list(std::optional<int> mode_code, std::optional<int> unit_code = std::nullopt);

    // Medium block.
    void _update_media_visibility();
    std::optional<int> _current_mode_code() const;
    bool _load_media_branch(const QString &branch);
    void _apply_unit_label(QLabel *label, std::optional<int> unit_code);

    // Shared helpers.
    void _mlog(const QString &text);
    // 6 significant digits; "—" without a value or for one that is no finite number.
    static QString _fmt(std::optional<double> value);
    // The entry's number with "," read as "."; nothing for an empty entry or
    // "—"; throws std::invalid_argument for any other text that is no finite number.
    static std::optional<double> _parse_float(const QLineEdit *entry);
    static void _set_entry(QLineEdit *entry, const QString &text);
    static bool _entry_empty(const QLineEdit *entry);
    void _report_problems(const CommandResult &result);

    std::shared_ptr<VortexDevice> device;

    QString _last_descriptor;
    std::optional<DayMonthYear> _last_date;
    std::optional<int> _last_vortex_mode;

    QStringList _vol_flow_units;
    QStringList _mass_flow_units;
    std::set<int> _mass_flow_codes;
    const std::set<int> &_vol_modes;
    const std::set<int> &_mass_modes;
    const CodeTable &_mode_labels;
    const std::set<int> &_liquid_modes;

    // The wait between the unit write (command 44) and the range write
    // (command 35), which the instrument needs to take the new unit: 3 s.
    std::function<void()> unit_change_wait;

    // Information block.
    QLabel *info_model_var;
    QLineEdit *info_tag_var;
    PictureLabel *device_img_label;
    // Readings block.
    ReadingsTable *current_table;
    // Outputs block.
    QLineEdit *lpv_entry;
    QLineEdit *upv_entry;
    ChoiceBox *unit_combobox;
    QLineEdit *avg_damping_entry;
    // Medium block.
    VortexMediaBlock *media_block;

protected:
    // The block at the top, which the service screen replaces with its own.
    BlockFrame *info_block_;
    QVBoxLayout *blocks_;

private:
    BlockFrame *build_info_block();
    BlockFrame *build_readings_block();
    BlockFrame *build_outputs_block();
    void build_media_block();
    QList<int> flow_group_codes(const QString &group) const;
    // Keeps the descriptor and date of a command 13 reply for the tag write.
    void remember_tag_block(const std::optional<TagDescriptorDate> &record);

    LogPane *log_;
    // Whether the descriptor and date to send back with a tag come from the instrument.
    bool tag_block_known_ = false;
};
