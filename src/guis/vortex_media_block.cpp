#include "guis/vortex_media_block.h"

#include "devices/journal_context.h"
#include "devices/vortex_device.h"
#include "devices/vortex_modes.h"
#include "devices/vortex_outcome.h"
#include "devices/write_outcome.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "guis/read_tally.h"
#include "guis/vortex_outputs_block.h"
#include "guis/write_report.h"
#include "utils/dash.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>

namespace {

constexpr int mode_list_chars = 36;
constexpr int medium_entry_chars = 12;

const QString LIQUID = QStringLiteral("liquid");
const QString GAS = QStringLiteral("gas");

QString branch_name(const QString &branch)
{
    return branch == LIQUID ? QStringLiteral("жидкость") : QStringLiteral("газ");
}

void report_problems(const ScreenSink &sink, const CommandResult &result)
{
    for (const QString &problem : result.problems)
        sink.say(QStringLiteral("⚠️ %1").arg(problem));
}

} // namespace

VortexMediaBlock::VortexMediaBlock(VortexDevice &device, LogPane *log, VortexOutputsBlock *outputs, QWidget *parent)
    : BlockFrame(QStringLiteral("Параметры среды"), HeaderButtons{}, parent), device_(device), log_(log),
      outputs_(outputs)
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &VortexMediaBlock::read_media_params);
    connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            &VortexMediaBlock::write_media_params);
    media_mode_combobox_ = new ChoiceBox(this);

    QStringList labels;
    QList<int> codes;
    for (const auto &[code, label] : vortex_mode_labels()) {
        labels << label;
        codes << code;
    }
    media_mode_combobox_->set_choices(labels, codes);
    media_mode_combobox_->set_text(QString());
    set_width_in_chars(media_mode_combobox_, mode_list_chars);
    connect(media_mode_combobox_, qOverload<int>(&QComboBox::activated), this,
            [this](int) { _on_media_mode_change(); });
    // The list is wider than the entries below it: it spans their unit column too.
    auto *mode_label = new QLabel(QStringLiteral("Режим измерения:"), this);
    mode_label->setBuddy(media_mode_combobox_);
    grid()->addWidget(mode_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid()->addWidget(media_mode_combobox_, 0, 1, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);

    using V = VortexMediumValue;
    using D = VortexSpecificMixin;
    _media_rows = {
        make_row({LIQUID, V::LiquidDensity, QStringLiteral("записана"), &D::write_liquid_density},
                 liquid_density_entry_, liquid_density_unit_label_, get_unit_name(_liquid_density_unit_code)),
        make_row({GAS, V::GasDensity, QStringLiteral("записана"), &D::write_gas_density}, gas_density_entry_,
                 gas_density_unit_label_, get_unit_name(_gas_density_unit_code)),
        make_row({GAS, V::Pressure, QStringLiteral("записано"), &D::write_gas_pressure}, gas_press_entry_,
                 gas_press_unit_label_, QStringLiteral("кПа")),
        make_row({GAS, V::Temperature, QStringLiteral("записана"), &D::write_gas_temperature}, gas_temp_entry_,
                 gas_temp_unit_label_, QStringLiteral("°C")),
    };
    no_medium_note_ = new QLabel(QStringLiteral("Объёмный расход пара прибор измеряет без параметров среды"), this);
    grid()->setColumnStretch(3, 1);
    _update_media_visibility();
}

VortexMediaBlock::MediaRow VortexMediaBlock::make_row(MediaRow row, QLineEdit *&entry, QLabel *&unit,
                                                      const QString &unit_text)
{
    entry = new QLineEdit(this);
    set_width_in_chars(entry, medium_entry_chars);
    unit = new QLabel(unit_text, this);
    row.label = new QLabel(vortex_medium_caption(row.value, std::nullopt) + QLatin1Char(':'), this);
    row.label->setBuddy(entry);
    row.entry = entry;
    row.unit = unit;
    return row;
}

std::optional<int> VortexMediaBlock::_current_mode_code() const
{
    return vortex_mode_for_label(media_mode_combobox_->text().trimmed());
}

void VortexMediaBlock::_update_media_visibility()
{
    const std::optional<int> mode = _current_mode_code();
    int row = 1;
    bool any = false;
    for (const MediaRow &r : _media_rows) {
        const bool shown = vortex_mode_needs(mode, r.value);
        for (QWidget *w : {static_cast<QWidget *>(r.label), static_cast<QWidget *>(r.entry),
                           static_cast<QWidget *>(r.unit)}) {
            grid()->removeWidget(w);
            w->setHidden(!shown);
        }
        r.label->setText(vortex_medium_caption(r.value, mode) + QLatin1Char(':'));
        if (!shown)
            continue;
        any = true;
        grid()->addWidget(r.label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid()->addWidget(r.entry, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid()->addWidget(r.unit, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    grid()->removeWidget(no_medium_note_);
    no_medium_note_->setHidden(any);
    if (!any)
        grid()->addWidget(no_medium_note_, 1, 0, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
}

void VortexMediaBlock::_apply_unit_label(QLabel *label, std::optional<int> unit_code)
{
    if (unit_code)
        label->setText(get_unit_name(*unit_code));
}

void VortexMediaBlock::show_branch(const QString &branch, const VortexMedia &media)
{
    if (branch == LIQUID) {
        show_held_number(liquid_density_entry_, media.liquid_density, NumberShape::General6);
        _apply_unit_label(liquid_density_unit_label_, media.liquid_density_unit);
    } else {
        show_held_number(gas_density_entry_, media.gas_density, NumberShape::General6);
        show_held_number(gas_press_entry_, media.gas_press, NumberShape::General6);
        show_held_number(gas_temp_entry_, media.gas_temperature, NumberShape::General6);
        _apply_unit_label(gas_density_unit_label_, media.gas_density_unit);
    }
}

void VortexMediaBlock::_load_media_branch(const QString &branch)
{
    start_job(this, device_, [&device = device_, sink = ScreenSink(log_, this), block = QPointer<VortexMediaBlock>(this),
                              branch] { load_branch(device, sink, block, branch); });
}

bool VortexMediaBlock::load_branch(VortexDevice &device, const ScreenSink &sink,
                                   const QPointer<VortexMediaBlock> &block, const QString &branch)
{
    const QString name = branch_name(branch);
    CommandResult result;
    if (!guarded_call(sink, QStringLiteral("⚠️ Cmd144 (%1)").arg(name),
                      [&] { result = device.read_media_params(branch); }))
        return false;
    if (!result.ok) {
        sink.say(QStringLiteral("⚠️ Cmd144 (%1): %2").arg(name, result.response_text));
        return false;
    }
    sink.show([block, branch, media = media_of_reply(branch, result.parsed)] { block->show_branch(branch, media); });
    report_problems(sink, result);
    return true;
}

void VortexMediaBlock::read_media_params()
{
    start_job(this, device_, [&device = device_, sink = ScreenSink(log_, this), block = QPointer<VortexMediaBlock>(this),
                              outputs_read = outputs_->range_read()] {
        CommandResult liquid;
        if (!guarded_call(sink, QStringLiteral("❌ Ошибка чтения параметров среды (Cmd144)"),
                          [&] { liquid = device.read_media_params(LIQUID); }))
            return;
        if (!liquid.ok) {
            sink.say(QStringLiteral("❌ Cmd144 (жидкость): %1").arg(liquid.response_text));
            return;
        }

        const VortexMedia media = media_of_reply(LIQUID, liquid.parsed);
        if (const std::optional<int> mode = media.vortex_mode) {
            // The outputs block learns the mode before its range is read and shown.
            sink.show([block, mode] { block->show_mode_read(*mode); });
            guarded_call(sink, QStringLiteral("⚠️ Не удалось обновить «Выходные сигналы»"), outputs_read);
        }
        sink.show([block, media] { block->show_branch(LIQUID, media); });
        report_problems(sink, liquid);

        ReadTally reads;
        reads.count(true);   // the liquid branch
        reads.count(load_branch(device, sink, block, GAS));
        sink.show([block] { block->_update_media_visibility(); });
        reads.close(sink, QStringLiteral("Параметры среды прочитаны"), QStringLiteral("Параметры среды не прочитаны"));
    });
}

void VortexMediaBlock::show_mode_read(int mode)
{
    const auto label = vortex_mode_labels().find(mode);
    if (label != vortex_mode_labels().end()) {
        media_mode_combobox_->set_text(label->second);
        remember_read(media_mode_combobox_, label->second);
    }
    outputs_->_last_vortex_mode = mode;
    outputs_->_apply_flow_unit_list(mode);
}

void VortexMediaBlock::_on_media_mode_change()
{
    _update_media_visibility();
    const std::optional<int> mode = _current_mode_code();
    if (!mode)
        return;
    // A value the mode needs that shows nothing is read with its branch.
    QStringList branches;
    for (const QString &branch : {LIQUID, GAS}) {
        if (std::any_of(_media_rows.begin(), _media_rows.end(), [&](const MediaRow &r) {
                return r.branch == branch && vortex_mode_needs(mode, r.value) && blank_or_dash(r.entry->text());
            }))
            branches << branch;
    }
    if (branches.isEmpty())
        return;
    start_job(this, device_, [&device = device_, sink = ScreenSink(log_, this), block = QPointer<VortexMediaBlock>(this),
                              branches] {
        for (const QString &branch : branches)
            load_branch(device, sink, block, branch);
    });
}

void VortexMediaBlock::write_media_params()
{
    const std::optional<int> mode = _current_mode_code();
    const ScreenSink sink(log_, this);
    if (!mode) {
        sink.say(QStringLiteral("❌ Не выбран режим измерения"));
        return;
    }
    // Only what the mode shows is written, and of it only what the user
    // changed: the rest is the instrument's already. A hidden entry the user
    // changed must still be a number.
    std::vector<std::pair<const MediaRow *, double>> values;
    if (!guarded_call(sink, QStringLiteral("❌ Некорректное числовое значение"), [&] {
            for (const MediaRow &r : _media_rows) {
                if (unchanged_since_read(r.entry))
                    continue;
                const std::optional<double> value = entry_number(r.entry);
                if (value && vortex_mode_needs(mode, r.value))
                    values.emplace_back(&r, *value);
            }
        }))
        return;

    struct Step {
        QString name;
        std::function<CommandResult(VortexDevice &device)> write;
        QString done;
        JournalNote note;
        std::function<void()> hold;   // the field then shows the value as the instrument's
    };
    const auto value_line = [](const QString &what, double value, const QLabel *unit) {
        return QStringLiteral("✅ %1: %2 %3").arg(what, held_number_text(value, NumberShape::General6), unit->text());
    };
    const auto held_after = [](QLineEdit *entry, double value) {
        return [entry, value] { show_held_number(entry, value, NumberShape::General6); };
    };
    // The journal's words: the value as last read and as sent, each with its unit.
    const auto value_note = [](const QString &label, const QLineEdit *entry, double value, const QLabel *unit) {
        const auto with_unit = [unit](const QString &text) { return QStringLiteral("%1 %2").arg(text, unit->text()); };
        const std::optional<QString> held = last_read(entry);
        return write_note(label, held ? std::optional<QString>(with_unit(*held)) : std::nullopt,
                          with_unit(held_number_text(value, NumberShape::General6)));
    };
    const bool liquid_mode = vortex_mode_needs(mode, VortexMediumValue::LiquidDensity);
    const QString mode_label = media_mode_combobox_->text().trimmed();
    const bool mode_changed = !unchanged_since_read(media_mode_combobox_);
    std::vector<Step> steps;
    if (mode_changed)
        steps.push_back({QStringLiteral("режим измерения"), [mode](VortexDevice &device) { return device.write_vortex_mode(*mode); },
                         QStringLiteral("✅ Режим измерения записан: %1").arg(mode_label),
                         write_note(JournalLabel::MeasuringMode, last_read(media_mode_combobox_), mode_label),
                         [this, mode_label] { remember_read(media_mode_combobox_, mode_label); }});
    for (const auto &changed : values) {
        const MediaRow *row = changed.first;
        const double value = changed.second;
        const QString caption = vortex_medium_caption(row->value, mode);
        steps.push_back({caption.toLower(),
                         [write = row->write, value](VortexDevice &device) { return (device.*write)(value, std::nullopt); },
                         value_line(QStringLiteral("%1 %2").arg(caption, row->written), value, row->unit),
                         value_note(caption, row->entry, value, row->unit), held_after(row->entry, value)});
    }
    if (steps.empty()) {
        sink.say(QStringLiteral("ℹ️ Изменений нет — записывать нечего"));
        return;
    }

    start_job(this, device_, [&device = device_, sink, block = QPointer<VortexMediaBlock>(this), steps, mode,
                              liquid_mode, mode_changed, outputs_read = outputs_->main_outputs_read()] {
        // A warning ("set to nearest possible value") leaves the step done; the
        // values the instrument then holds are read back at the end.
        bool warned = false;
        for (const Step &step : steps) {
            CommandResult result;
            if (!guarded_call(sink, QStringLiteral("❌ Запись «%1» (Cmd149)").arg(step.name), [&] {
                    const JournalNoteScope noted(device.journal_note, step.note);
                    result = step.write(device);
                }))
                return;
            const WriteOutcome outcome = judge_command(result, device);
            if (!outcome.applied()) {
                sink.say(QStringLiteral("❌ Запись «%1»: %2").arg(step.name, outcome.reason));
                return;
            }
            report_problems(sink, result);
            report_write(sink, outcome, step.done, QString());
            sink.show(step.hold);
            warned = warned || outcome.kind == WriteOutcome::DoneWithWarning;
        }

        sink.show([block, mode] {
            block->_update_media_visibility();
            block->outputs_->_last_vortex_mode = mode;
        });
        if (warned) {
            sink.say(QStringLiteral("↻ Перечитываю «Параметры среды»…"));
            load_branch(device, sink, block, liquid_mode ? LIQUID : GAS);
        }
        if (!mode_changed)
            return;
        sink.say(QStringLiteral("↻ Обновляю «Выходные сигналы» после записи режима…"));
        outputs_read();
    });
}

void VortexMediaBlock::show_full_read(const VortexMedia &media)
{
    // What this read did not give shows "—": never a value of an earlier read.
    if (media.vortex_mode) {
        const int mode = *media.vortex_mode;
        outputs_->_last_vortex_mode = mode;
        const auto label = vortex_mode_labels().find(mode);
        media_mode_combobox_->show_read(label != vortex_mode_labels().end() ? label->second : QString());
        outputs_->_apply_flow_unit_list(mode);
    } else {
        media_mode_combobox_->show_read(QString());
    }
    const std::pair<const std::optional<double> &, QLineEdit *> values[] = {
        {media.liquid_density, liquid_density_entry_},
        {media.gas_density, gas_density_entry_},
        {media.gas_press, gas_press_entry_},
        {media.gas_temperature, gas_temp_entry_}};
    for (const auto &[value, entry] : values)
        show_held_number(entry, value, NumberShape::General6);
    _update_media_visibility();
}
