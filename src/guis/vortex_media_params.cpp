// The vortex screen's medium block: reading both branches of the medium
// parameters, the mode choice and the write, one value per command 149.
#include "devices/full_read_records.h"
#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/choice_box.h"
#include "guis/read_tally.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_media_block.h"
#include "guis/write_report.h"
#include "utils/unit_utils.h"

#include <QLabel>
#include <QLineEdit>
#include <vector>

namespace {

QString branch_name(const QString &branch)
{
    return branch == QLatin1String("liquid") ? QStringLiteral("жидкость") : QStringLiteral("газ");
}

} // namespace

std::optional<int> VortexReaderFrame::_current_mode_code() const
{
    return media_block->mode_code();
}

void VortexReaderFrame::_update_media_visibility()
{
    media_block->show_rows_for(_current_mode_code());
}

void VortexReaderFrame::_apply_unit_label(QLabel *label, std::optional<int> unit_code)
{
    if (unit_code)
        label->setText(get_unit_name(*unit_code));
}

bool VortexReaderFrame::_load_media_branch(const QString &branch)
{
    const QString name = branch_name(branch);
    CommandResult result;
    try {
        result = device->read_media_params(branch);
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("⚠️ Cmd144 (%1): %2").arg(name, error_text(e)));
        return false;
    }
    if (!result.ok) {
        _mlog(QStringLiteral("⚠️ Cmd144 (%1): %2").arg(name, result.response_text));
        return false;
    }
    const VortexMedia media = media_of_reply(branch, result.parsed);
    if (branch == QLatin1String("liquid")) {
        _set_entry(media_block->liquid_density_entry, _fmt(media.liquid_density));
        _apply_unit_label(media_block->liquid_density_unit_label, media.liquid_density_unit);
    } else {
        _set_entry(media_block->gas_density_entry, _fmt(media.gas_density));
        _set_entry(media_block->gas_press_entry, _fmt(media.gas_press));
        _set_entry(media_block->gas_temp_entry, _fmt(media.gas_temperature));
        _apply_unit_label(media_block->gas_density_unit_label, media.gas_density_unit);
    }
    _report_problems(result);
    return true;
}

void VortexReaderFrame::read_media_params()
{
    BusyCursor busy;
    CommandResult liquid;
    try {
        liquid = device->read_media_params(QStringLiteral("liquid"));
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Ошибка чтения параметров среды (Cmd144): %1").arg(error_text(e)));
        return;
    }
    if (!liquid.ok) {
        _mlog(QStringLiteral("❌ Cmd144 (жидкость): %1").arg(liquid.response_text));
        return;
    }

    const VortexMedia media = media_of_reply(QStringLiteral("liquid"), liquid.parsed);
    if (const std::optional<int> mode = media.vortex_mode) {
        const auto label = _mode_labels.find(*mode);
        if (label != _mode_labels.end())
            media_block->media_mode_combobox->set_text(label->second);
        _last_vortex_mode = mode;
        _apply_flow_unit_list(mode);
        try {
            read_settings();
        } catch (const std::exception &e) {
            _mlog(QStringLiteral("⚠️ Не удалось обновить «Выходные сигналы»: %1").arg(error_text(e)));
        }
    }
    _set_entry(media_block->liquid_density_entry, _fmt(media.liquid_density));
    _apply_unit_label(media_block->liquid_density_unit_label, media.liquid_density_unit);
    _report_problems(liquid);

    ReadTally reads;
    reads.count(true);   // the liquid branch
    reads.count(_load_media_branch(QStringLiteral("gas")));
    _update_media_visibility();
    reads.close(log(), QStringLiteral("Параметры среды прочитаны"), QStringLiteral("Параметры среды не прочитаны"));
}

void VortexReaderFrame::_on_media_mode_change()
{
    BusyCursor busy;
    _update_media_visibility();
    const std::optional<int> mode = _current_mode_code();
    if (!mode)
        return;
    if (_liquid_modes.count(*mode)) {
        if (_entry_empty(media_block->liquid_density_entry))
            _load_media_branch(QStringLiteral("liquid"));
        return;
    }
    if (_entry_empty(media_block->gas_density_entry) || _entry_empty(media_block->gas_press_entry) ||
        _entry_empty(media_block->gas_temp_entry))
        _load_media_branch(QStringLiteral("gas"));
}

void VortexReaderFrame::write_media_params()
{
    BusyCursor busy;
    const std::optional<int> mode = _current_mode_code();
    if (!mode) {
        _mlog(QStringLiteral("❌ Не выбран режим измерения"));
        return;
    }
    std::optional<double> liquid_density, gas_density, gas_press, gas_temp;
    try {
        liquid_density = _parse_float(media_block->liquid_density_entry);
        gas_density = _parse_float(media_block->gas_density_entry);
        gas_press = _parse_float(media_block->gas_press_entry);
        gas_temp = _parse_float(media_block->gas_temp_entry);
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Некорректное числовое значение: %1").arg(error_text(e)));
        return;
    }

    struct Step {
        QString name;
        std::function<CommandResult()> write;
        QString done;
    };
    const auto value_line = [](const QString &what, double value, const QLabel *unit) {
        return QStringLiteral("✅ %1: %2 %3").arg(what, _fmt(value), unit->text());
    };
    const QString mode_label = media_block->media_mode_combobox->text().trimmed();
    std::vector<Step> steps{{QStringLiteral("режим измерения"), [&] { return device->write_vortex_mode(*mode); },
                             QStringLiteral("✅ Режим измерения записан: %1").arg(mode_label)}};
    if (_liquid_modes.count(*mode)) {
        if (liquid_density)
            steps.push_back({QStringLiteral("плотность жидкости"),
                             [&] { return device->write_liquid_density(*liquid_density); },
                             value_line(QStringLiteral("Плотность жидкости записана"), *liquid_density,
                                        media_block->liquid_density_unit_label)});
    } else {
        if (gas_density)
            steps.push_back({QStringLiteral("плотность газа"), [&] { return device->write_gas_density(*gas_density); },
                             value_line(QStringLiteral("Плотность газа записана"), *gas_density,
                                        media_block->gas_density_unit_label)});
        if (gas_press)
            steps.push_back({QStringLiteral("давление газа"), [&] { return device->write_gas_pressure(*gas_press); },
                             value_line(QStringLiteral("Давление газа записано"), *gas_press,
                                        media_block->gas_press_unit_label)});
        if (gas_temp)
            steps.push_back({QStringLiteral("температура газа"),
                             [&] { return device->write_gas_temperature(*gas_temp); },
                             value_line(QStringLiteral("Температура газа записана"), *gas_temp,
                                        media_block->gas_temp_unit_label)});
    }

    // A warning ("set to nearest possible value") leaves the step done; the
    // values the instrument then holds are read back at the end.
    bool warned = false;
    for (const Step &step : steps) {
        CommandResult result;
        try {
            result = step.write();
        } catch (const std::exception &e) {
            _mlog(QStringLiteral("❌ Запись «%1» (Cmd149): %2").arg(step.name, error_text(e)));
            return;
        }
        const WriteOutcome outcome = judge_command(result);
        if (!outcome.applied()) {
            _mlog(QStringLiteral("❌ Запись «%1»: %2").arg(step.name, outcome.reason));
            return;
        }
        _report_problems(result);
        report_write(log(), outcome, step.done, QString());
        warned = warned || outcome.kind == WriteOutcome::DoneWithWarning;
    }

    _update_media_visibility();
    _last_vortex_mode = mode;
    if (warned) {
        _mlog(QStringLiteral("↻ Перечитываю «Параметры среды»…"));
        _load_media_branch(_liquid_modes.count(*mode) ? QStringLiteral("liquid") : QStringLiteral("gas"));
    }
    _mlog(QStringLiteral("↻ Обновляю «Выходные сигналы» после записи режима…"));
    read_main_outputs();
}
