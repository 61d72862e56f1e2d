#include "guis/vortex_outputs_block.h"

#include "devices/journal_context.h"
#include "devices/vortex_device.h"
#include "devices/vortex_modes.h"
#include "devices/value_limits.h"
#include "devices/write_outcome.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "guis/range_write.h"
#include "guis/write_report.h"
#include "utils/dash.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int output_entry_chars = 12;
constexpr int unit_list_chars = 10;
constexpr int default_unit_code = 19;   // м³/ч

// A number typed into an outputs entry within its limit, or the reason it
// cannot be written.
std::optional<double> output_number(const QString &text,
                                    std::optional<QString> (*refusal)(double), QString &error)
{
    const auto value = parse_instrument_number(text);
    if (!value) {
        error = QStringLiteral("«%1» — не число").arg(text.trimmed());
        return std::nullopt;
    }
    if (const auto reason = refusal(*value)) {
        error = *reason;
        return std::nullopt;
    }
    return value;
}

} // namespace

VortexOutputsBlock::VortexOutputsBlock(VortexDevice &device, LogPane *log, QWidget *parent)
    : BlockFrame(QStringLiteral("Выходные сигналы"), HeaderButtons{}, parent),
      wait_after_unit_change(wait_for_unit_change), device_(device), log_(log)
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &VortexOutputsBlock::read_main_outputs);
    connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            &VortexOutputsBlock::write_main_outputs);
    lpv_entry_ = new QLineEdit(dash(), this);
    upv_entry_ = new QLineEdit(this);
    avg_damping_entry_ = new QLineEdit(dash(), this);
    unit_combobox_ = new ChoiceBox(this);

    _vol_flow_units = device_.get_unit_names(QStringLiteral("vortexflow"));
    _mass_flow_units = device_.get_unit_names(QStringLiteral("vortexmassflow"));
    for (const int code : flow_group_codes(QStringLiteral("vortexmassflow")))
        _mass_flow_codes.insert(code);
    if (_mass_flow_codes.empty()) {
        for (int code = 70; code <= 79; ++code)
            _mass_flow_codes.insert(code);
    }

    lpv_entry_->setReadOnly(true);
    for (QLineEdit *entry : {lpv_entry_, upv_entry_, avg_damping_entry_})
        set_width_in_chars(entry, output_entry_chars);
    set_width_in_chars(unit_combobox_, unit_list_chars);
    unit_combobox_->set_choices(_vol_flow_units, flow_group_codes(QStringLiteral("vortexflow")));
    const QString shown = get_unit_name(default_unit_code);
    unit_combobox_->set_text(_vol_flow_units.contains(shown) || _vol_flow_units.isEmpty() ? shown
                                                                                          : _vol_flow_units.first());

    add_row(QStringLiteral("Мин. расход (4 мА):"), lpv_entry_);
    add_row(QStringLiteral("Макс. расход (20 мА):"), upv_entry_);
    grid()->addWidget(unit_combobox_, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    name_range_unit_box(unit_combobox_);
    add_row(QStringLiteral("Время демпфирования:"), avg_damping_entry_, QStringLiteral("сек"));
    grid()->setColumnStretch(3, 1);
}

QList<int> VortexOutputsBlock::flow_group_codes(const QString &group) const
{
    for (const auto &[name, codes] : device_.unit_groups()) {
        if (name == group)
            return QList<int>(codes.begin(), codes.end());
    }
    return {};
}

void VortexOutputsBlock::_read_outputs_if_needed()
{
    if (!_last_vortex_mode)
        read_main_outputs();
}

std::optional<bool> VortexOutputsBlock::_flow_units_are_mass(std::optional<int> mode_code,
                                                             std::optional<int> unit_code) const
{
    if (mode_code && vortex_volume_modes().count(*mode_code))
        return false;
    if (mode_code && vortex_mass_modes().count(*mode_code))
        return true;
    if (unit_code)
        return _mass_flow_codes.count(*unit_code) > 0;
    return std::nullopt;
}

void VortexOutputsBlock::_apply_flow_unit_list(std::optional<int> mode_code, std::optional<int> unit_code)
{
    const std::optional<bool> mass = _flow_units_are_mass(mode_code, unit_code);
    if (!mass)
        return;
    const QStringList &labels = *mass ? _mass_flow_units : _vol_flow_units;
    if (labels.isEmpty())
        return;
    unit_combobox_->set_choices(labels, flow_group_codes(*mass ? QStringLiteral("vortexmassflow")
                                                               : QStringLiteral("vortexflow")));
}

void VortexOutputsBlock::read_main_outputs()
{
    start_job(this, device_, main_outputs_read());
}

void VortexOutputsBlock::read_settings()
{
    start_job(this, device_, range_read());
}

std::function<void()> VortexOutputsBlock::main_outputs_read()
{
    return [sink = ScreenSink(log_, this), read = range_read()] {
        guarded_call(sink, QStringLiteral("❌ Ошибка чтения диапазона"), read);
    };
}

std::function<void()> VortexOutputsBlock::range_read()
{
    return [&device = device_, sink = ScreenSink(log_, this), block = QPointer<VortexOutputsBlock>(this)] {
        const std::optional<RangeSettings> settings = device.read_settings();
        if (!settings) {
            sink.say(QStringLiteral("❌ Не удалось прочитать Основные параметры"));
            return;
        }
        sink.show([block, settings = *settings] { block->show_settings(settings); });
        sink.say(QStringLiteral("✅ Диапазон прочитан"));
    };
}

void VortexOutputsBlock::show_settings(const RangeSettings &settings)
{
    const QString unit_name = get_unit_name(settings.unit_code);
    _apply_flow_unit_list(_last_vortex_mode, settings.unit_code);
    if (unit_combobox_->findText(unit_name) < 0) {
        unit_combobox_->addItem(unit_name, settings.unit_code);
        log_->append_line(
            QStringLiteral("⚠️ Единица прибора «%1» не соответствует списку для текущего режима — показана как есть")
                .arg(unit_name));
    }
    // Shown with the code read, so that a label two codes share goes back as read.
    unit_combobox_->set_read_value(unit_name, settings.unit_code);
    held_unit_ = settings.unit_code;
    show_held_number(lpv_entry_, settings.min_flow);
    show_held_number(upv_entry_, settings.max_flow);
    show_held_number(avg_damping_entry_, settings.avg_damping);
}

void VortexOutputsBlock::write_main_outputs()
{
    const ScreenSink sink(log_, this);
    std::function<void()> work;
    const QString error_line = QStringLiteral("❌ Ошибка записи диапазона");
    guarded_call(sink, error_line, [&] { work = outputs_write(sink); });
    if (work)
        start_job(this, device_, [sink, error_line, work] { guarded_call(sink, error_line, work); });
}

void VortexOutputsBlock::write_settings()
{
    if (const std::function<void()> work = outputs_write(ScreenSink(log_, this)))
        start_job(this, device_, work);
}

std::function<void()> VortexOutputsBlock::outputs_write(const ScreenSink &sink)
{
    const QString unit_name = unit_combobox_->text().trimmed();
    // The values the meter gave go back exactly; what the user typed is checked.
    QString error;
    const std::optional<double> held_upper = unchanged_number(upv_entry_);
    const std::optional<double> upper =
        held_upper ? held_upper : output_number(upv_entry_->text(), upper_range_refusal, error);
    if (!upper) {
        sink.say(QStringLiteral("❌ Некорректное значение диапазона: %1").arg(error));
        return {};
    }
    const bool damping_changed = changed_by_user(avg_damping_entry_);
    const std::optional<double> damping =
        damping_changed ? output_number(avg_damping_entry_->text(), damping_time_refusal, error) : std::nullopt;
    if (damping_changed && !damping) {
        sink.say(QStringLiteral("❌ Некорректное значение демпфирования: %1").arg(error));
        return {};
    }
    if (blank_or_dash(unit_name)) {
        sink.say(QStringLiteral("❌ Некорректное значение диапазона: единица не выбрана"));
        return {};
    }
    const int unit_code = unit_combobox_->code().value_or(unit_code_for_label(unit_name).value_or(default_unit_code));
    const RangeFields fields{lpv_entry_, upv_entry_, unit_combobox_, held_unit_};
    const std::optional<RangeRequest> request = range_request(fields, unit_code, *upper);
    if (!request && !damping) {
        sink.say(QStringLiteral("ℹ️ Изменений нет — записывать нечего"));
        return {};
    }

    if (const std::optional<bool> need_mass = _flow_units_are_mass(_last_vortex_mode); need_mass && request) {
        if (*need_mass != (_mass_flow_codes.count(unit_code) > 0)) {
            const QString flow = *need_mass ? QStringLiteral("массовый") : QStringLiteral("объёмный");
            sink.say(QStringLiteral("❌ «%1» не соответствует режиму измерения (%2 расход). Запись отменена — "
                                    "выберите единицу из списка.")
                         .arg(unit_name, flow));
            return {};
        }
    }
    const std::optional<QString> held_damping = last_read(avg_damping_entry_);

    return [&device = device_, sink, request, fields, wait = wait_after_unit_change, damping, held_damping,
            reread = range_read()] {
        if (request) {
            bool range_written = false;
            guarded_call(sink, QStringLiteral("❌ Ошибка при записи диапазона"), [&] {
                range_written = write_range_in_unit(device, sink, *request, fields, wait, reread);
            });
            if (!range_written)
                return;
        } else {
            sink.say(range_unchanged_line());
        }

        if (damping) {
            guarded_call(sink, QStringLiteral("❌ Ошибка при записи демпфирования"), [&] {
                const auto seconds = [](const QString &value) { return QStringLiteral("%1 сек").arg(value); };
                const QString written = held_number_text(*damping);
                const JournalNoteScope noted(
                    device.journal_note,
                    write_note(JournalLabel::Damping,
                               held_damping ? std::optional<QString>(seconds(*held_damping)) : std::nullopt,
                               seconds(written)));
                report_write(sink, judge_write(device.write_damping(*damping), device),
                             QStringLiteral("✅ Время демпфирования записано: %1 сек").arg(written),
                             QStringLiteral("❌ Ошибка при записи демпфирования"));
            });
        }

        sink.say(QStringLiteral("↻ Перечитываю «Выходные сигналы»…"));
        reread();
    };
}

void VortexOutputsBlock::show_full_read(const VortexFullData::Outputs &outputs)
{
    // What this read did not give shows "—": never a value of an earlier read.
    if (outputs.unit_code) {
        _apply_flow_unit_list(_last_vortex_mode, *outputs.unit_code);
        // Shown with the code read, so that a write sends it back as it was.
        unit_combobox_->set_read_value(get_unit_name(*outputs.unit_code), *outputs.unit_code);
        held_unit_ = *outputs.unit_code;
    } else {
        unit_combobox_->show_read(QString());
        held_unit_.reset();
    }
    // A value the instrument sent that is no finite number shows as in the report.
    show_held_number(lpv_entry_, outputs.min_flow);
    show_held_number(upv_entry_, outputs.max_flow);
    show_held_number(avg_damping_entry_, outputs.avg_damping);
}
