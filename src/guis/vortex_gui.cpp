#include "guis/vortex_gui.h"

#include "devices/vortex_modes.h"
#include "devices/write_outcome.h"
#include "guis/block_frame.h"
#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/range_write.h"
#include "guis/read_sequence.h"
#include "guis/read_tally.h"
#include "guis/readings_table.h"
#include "guis/text_refusal.h"
#include "guis/vortex_media_block.h"
#include "guis/write_report.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

constexpr int side_margin = 10;
constexpr int bottom_margin = 10;
constexpr int unit_change_wait_ms = 3000;
constexpr int tag_entry_chars = 15;
constexpr int output_entry_chars = 12;
constexpr int unit_list_chars = 10;
constexpr int log_lines = 6;
constexpr int log_chars = 50;
constexpr int default_unit_code = 19;

const QString dash = QStringLiteral("—");

// A positive or non-negative number typed into an outputs entry, or the reason
// it cannot be written.
std::optional<double> output_number(const QString &text, bool zero_allowed, const QString &sign_message,
                                    QString &error)
{
    const auto value = parse_instrument_number(text);
    if (!value) {
        error = QStringLiteral("«%1» — не число").arg(text.trimmed());
        return std::nullopt;
    }
    if (*value < 0 || (*value == 0 && !zero_allowed)) {
        error = sign_message;
        return std::nullopt;
    }
    return value;
}

} // namespace

VortexReaderFrame::VortexReaderFrame(QWidget *parent, std::shared_ptr<VortexDevice> device_)
    : ReaderFrame(parent), device(std::move(device_)), _vol_modes(vortex_volume_modes()),
      _mass_modes(vortex_mass_modes()), _mode_labels(vortex_mode_labels()), _liquid_modes(vortex_liquid_modes()),
      unit_change_wait([] { QThread::msleep(unit_change_wait_ms); })
{
    _vol_flow_units = device->get_unit_names(QStringLiteral("vortexflow"));
    _mass_flow_units = device->get_unit_names(QStringLiteral("vortexmassflow"));
    for (const int code : flow_group_codes(QStringLiteral("vortexmassflow")))
        _mass_flow_codes.insert(code);
    if (_mass_flow_codes.empty()) {
        for (int code = 70; code <= 79; ++code)
            _mass_flow_codes.insert(code);
    }

    log_ = new LogPane(this);
    log_->set_minimum_size_in_chars(log_lines, log_chars);

    blocks_ = new QVBoxLayout(this);
    blocks_->setContentsMargins(side_margin, 0, side_margin, bottom_margin);
    info_block_ = build_info_block();
    blocks_->addWidget(info_block_);
    blocks_->addWidget(build_readings_block());
    blocks_->addWidget(build_outputs_block());
    build_media_block();
    blocks_->addWidget(log_, 1);
}

BlockFrame *VortexReaderFrame::build_info_block()
{
    auto *block = new BlockFrame(QStringLiteral("Информация о приборе"), HeaderButtons{}, this);
    connect(block->add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            [this] { read_device_info(); });
    connect(block->add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this, [this] { write_tag(); });

    info_model_var = new QLabel(QStringLiteral("Модель: —"), block);
    info_tag_var = new QLineEdit(dash, block);
    set_width_in_chars(info_tag_var, tag_entry_chars);
    auto *tag_label = new QLabel(QStringLiteral("Тег (позиция):"), block);
    tag_label->setBuddy(info_tag_var);
    auto *tag_row = new QHBoxLayout;
    tag_row->setSpacing(10);
    tag_row->addWidget(tag_label);
    tag_row->addWidget(info_tag_var);
    device_img_label = new PictureLabel(block);

    QGridLayout *grid = block->grid();
    grid->addWidget(info_model_var, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(tag_row, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The picture is taller than the two rows: they stay at the top.
    grid->addWidget(device_img_label, 0, 1, 3, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    return block;
}

BlockFrame *VortexReaderFrame::build_readings_block()
{
    auto *block = new BlockFrame(QStringLiteral("Показания прибора"), HeaderButtons{}, this);
    connect(block->add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            [this] { read_current_values(); });
    current_table = new ReadingsTable(4, block);
    block->grid()->addWidget(current_table, 0, 0);
    return block;
}

BlockFrame *VortexReaderFrame::build_outputs_block()
{
    auto *block = new BlockFrame(QStringLiteral("Выходные сигналы"), HeaderButtons{}, this);
    connect(block->add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            [this] { read_main_outputs(); });
    connect(block->add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            [this] { write_main_outputs(); });

    lpv_entry = new QLineEdit(QStringLiteral("0.00"), block);
    lpv_entry->setReadOnly(true);
    upv_entry = new QLineEdit(block);
    avg_damping_entry = new QLineEdit(dash, block);
    for (QLineEdit *entry : {lpv_entry, upv_entry, avg_damping_entry})
        set_width_in_chars(entry, output_entry_chars);
    unit_combobox = new ChoiceBox(block);
    set_width_in_chars(unit_combobox, unit_list_chars);
    unit_combobox->set_choices(_vol_flow_units, flow_group_codes(QStringLiteral("vortexflow")));
    const QString shown = QStringLiteral("м³/ч");
    unit_combobox->set_text(_vol_flow_units.contains(shown) || _vol_flow_units.isEmpty() ? shown
                                                                                        : _vol_flow_units.first());

    block->add_row(QStringLiteral("Мин. расход (4 мА):"), lpv_entry);
    block->add_row(QStringLiteral("Макс. расход (20 мА):"), upv_entry);
    block->grid()->addWidget(unit_combobox, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    name_range_unit_box(unit_combobox);
    block->add_row(QStringLiteral("Время демпфирования:"), avg_damping_entry, QStringLiteral("сек"));
    block->grid()->setColumnStretch(3, 1);
    return block;
}

void VortexReaderFrame::build_media_block()
{
    media_block = new VortexMediaBlock(this);
    connect(media_block->read_button, &QPushButton::clicked, this, [this] { read_media_params(); });
    connect(media_block->write_button, &QPushButton::clicked, this, [this] { write_media_params(); });
    connect(media_block->media_mode_combobox, qOverload<int>(&QComboBox::activated), this,
            [this](int) { _on_media_mode_change(); });
    blocks_->addWidget(media_block);
}

QList<int> VortexReaderFrame::flow_group_codes(const QString &group) const
{
    for (const auto &[name, codes] : device->unit_groups()) {
        if (name == group) {
            QList<int> out;
            for (const int code : codes)
                out << code;
            return out;
        }
    }
    return {};
}

void VortexReaderFrame::read_all()
{
    start_read_sequence(this, log_,
                        {{QStringLiteral("Информация о приборе"), [this] { read_device_info(); }},
                         {QStringLiteral("Показания прибора"), [this] { read_current_values(); }},
                         {QStringLiteral("Параметры среды"), [this] { read_media_params(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { _read_outputs_if_needed(); }}});
}

void VortexReaderFrame::_read_outputs_if_needed()
{
    if (!_last_vortex_mode)
        read_main_outputs();
}

// ---- Information block ----

void VortexReaderFrame::remember_tag_block(const std::optional<TagDescriptorDate> &record)
{
    tag_block_known_ = record.has_value();
    _last_descriptor = record ? record->descriptor.trimmed() : QString();
    _last_date = record && record->day != 0 ? std::optional<DayMonthYear>({record->day, record->month, record->year})
                                            : std::nullopt;
}

void VortexReaderFrame::read_device_info()
{
    BusyCursor busy;
    const auto identity = known_identity(*device, QStringLiteral("❌ Ошибка чтения информации о приборе (Cmd0)"));

    QString tag_text = dash;
    bool tag_read = false;
    try {
        const std::optional<TagDescriptorDate> record = device->read_tag_descriptor_date();
        remember_tag_block(record);
        tag_read = record.has_value();
        if (record && !record->tag.trimmed().isEmpty())
            tag_text = record->tag.trimmed();
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("⚠️ Cmd13 (тег): ошибка чтения: %1").arg(error_text(e)));
    }

    ShownDeviceInfo info;
    info.model = identity && !identity->model.isEmpty() ? identity->model : device->model_name();
    if (identity)
        info.device_id = identity->device_id;
    info.tag = tag_text;
    update_device_info(info);
    if (tag_read)
        _mlog(QStringLiteral("✅ Прочитан тег: «%1»").arg(tag_text));
    else
        _mlog(QStringLiteral("❌ Не удалось прочитать тег"));
    ReadTally reads;
    reads.count(tag_read);
    reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void VortexReaderFrame::update_device_info(const ShownDeviceInfo &info)
{
    info_model_var->setText(QStringLiteral("Модель: %1").arg(info.model.value_or(dash)));
    info_tag_var->setText(info.tag.value_or(dash));
    device_img_label->show_device(info.device_id.value_or(QString()), PictureLabel::ReportMissingFile,
                                  [this](const QString &line) { _mlog(line); });
}

void VortexReaderFrame::write_tag()
{
    BusyCursor busy;
    const QString new_tag = info_tag_var->text().trimmed();
    if (new_tag.isEmpty() || new_tag == dash) {
        _mlog(QStringLiteral("⚠️ Тег пустой — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log_, QStringLiteral("❌ Тег не записан"), new_tag, TextCharset::PackedAscii))
        return;
    try {
        // The descriptor and date go back as the instrument holds them; never
        // send a descriptor that was not read, or the instrument's would be blanked.
        if (!tag_block_known_) {
            remember_tag_block(device->read_tag_descriptor_date());
            if (!tag_block_known_) {
                _mlog(QStringLiteral("❌ Тег не записан: не удалось прочитать дескриптор и дату (Cmd13)"));
                return;
            }
        }
        std::optional<PartialDate> date;
        if (_last_date)
            date = PartialDate{_last_date->day, _last_date->month, _last_date->year};
        const WriteOutcome outcome = judge_write(device->write_tag_descriptor_date(new_tag, _last_descriptor, date));
        const QString note = _last_date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
        report_write(log_, outcome, QStringLiteral("✅ Тег записан: %1%2").arg(new_tag, note),
                     QStringLiteral("❌ Не удалось записать тег"));
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Ошибка записи тега: %1").arg(error_text(e)));
    }
}

// ---- Readings block ----

void VortexReaderFrame::read_current_values()
{
    BusyCursor busy;
    const std::optional<LiveValues> values = device->read_command_3();
    current_table->clear();
    if (!values) {
        _mlog(QStringLiteral("❌ Не удалось прочитать текущие значения"));
        return;
    }
    const auto reading = [](double value, int unit) {
        return QStringLiteral("%1 %2").arg(format_fixed(value, 3), get_unit_name(unit));
    };
    current_table->add_row(QStringLiteral("Текущий расход"), reading(values->pv, values->pv_unit));
    current_table->add_row(QStringLiteral("Накопленный расход"), reading(values->tv, values->tv_unit));
    current_table->add_row(QStringLiteral("Процент от шкалы"), reading(values->sv, values->sv_unit));
    current_table->add_row(QStringLiteral("Ток"), format_fixed(values->current, 3) + QStringLiteral(" мА"));
    _mlog(QStringLiteral("✅ Текущие показания успешно прочитаны"));
}

// ---- Outputs block ----

std::optional<bool> VortexReaderFrame::_flow_units_are_mass(std::optional<int> mode_code,
                                                            std::optional<int> unit_code) const
{
    if (mode_code && _vol_modes.count(*mode_code))
        return false;
    if (mode_code && _mass_modes.count(*mode_code))
        return true;
    if (unit_code)
        return _mass_flow_codes.count(*unit_code) > 0;
    return std::nullopt;
}

void VortexReaderFrame::_apply_flow_unit_list(std::optional<int> mode_code, std::optional<int> unit_code)
{
    const std::optional<bool> mass = _flow_units_are_mass(mode_code, unit_code);
    if (!mass)
        return;
    const QStringList &labels = *mass ? _mass_flow_units : _vol_flow_units;
    if (labels.isEmpty())
        return;
    unit_combobox->set_choices(labels, flow_group_codes(*mass ? QStringLiteral("vortexmassflow")
                                                              : QStringLiteral("vortexflow")));
}

void VortexReaderFrame::read_main_outputs()
{
    BusyCursor busy;
    try {
        read_settings();
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Ошибка чтения диапазона: %1").arg(error_text(e)));
    }
}

void VortexReaderFrame::read_settings()
{
    const std::optional<RangeSettings> settings = device->read_settings();
    if (!settings) {
        _mlog(QStringLiteral("❌ Не удалось прочитать Основные параметры"));
        return;
    }
    const QString unit_name = get_unit_name(settings->unit_code);
    _apply_flow_unit_list(_last_vortex_mode, settings->unit_code);
    if (unit_combobox->findText(unit_name) < 0) {
        unit_combobox->addItem(unit_name, settings->unit_code);
        _mlog(QStringLiteral("⚠️ Единица прибора «%1» не соответствует списку для текущего режима — показана как есть")
                  .arg(unit_name));
    }
    // Shown with the code read, so that a label two codes share goes back as read.
    unit_combobox->set_read_value(unit_name, settings->unit_code);
    _set_entry(upv_entry, format_fixed(settings->max_flow, 2));
    _set_entry(avg_damping_entry, settings->avg_damping ? format_fixed(*settings->avg_damping, 2) : dash);
    _mlog(QStringLiteral("✅ Диапазон прочитан"));
}

void VortexReaderFrame::write_main_outputs()
{
    BusyCursor busy;
    try {
        write_settings();
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Ошибка записи диапазона: %1").arg(error_text(e)));
    }
}

void VortexReaderFrame::write_settings()
{
    const QString unit_name = unit_combobox->text().trimmed();
    QString error;
    const std::optional<double> upper =
        output_number(upv_entry->text(), false, QStringLiteral("Верхний предел должен быть > 0"), error);
    if (!upper) {
        _mlog(QStringLiteral("❌ Некорректное значение диапазона: %1").arg(error));
        return;
    }
    const std::optional<double> damping = output_number(
        avg_damping_entry->text(), true, QStringLiteral("Время демпфирования не может быть отрицательным"), error);
    if (!damping) {
        _mlog(QStringLiteral("❌ Некорректное значение демпфирования: %1").arg(error));
        return;
    }
    const int unit_code = unit_combobox->code().value_or(unit_code_for_label(unit_name).value_or(default_unit_code));

    if (const std::optional<bool> need_mass = _flow_units_are_mass(_last_vortex_mode)) {
        if (*need_mass != (_mass_flow_codes.count(unit_code) > 0)) {
            _mlog(QStringLiteral("❌ «%1» не соответствует режиму измерения (%2 расход). Запись отменена — "
                                 "выберите единицу из списка.")
                      .arg(unit_name, *need_mass ? QStringLiteral("массовый") : QStringLiteral("объёмный")));
            return;
        }
    }

    try {
        if (!write_range_in_unit(*device, log_, unit_code, *upper, unit_name, unit_change_wait,
                                 [this] { read_settings(); }))
            return;
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Ошибка при записи диапазона: %1").arg(error_text(e)));
        return;
    }

    guarded_call(log_, QStringLiteral("❌ Ошибка при записи демпфирования"), [&] {
        report_write(log_, judge_write(device->write_damping(*damping)),
                     QStringLiteral("✅ Время демпфирования записано: %1 сек").arg(format_fixed(*damping, 2)),
                     QStringLiteral("❌ Ошибка при записи демпфирования"));
    });

    _mlog(QStringLiteral("↻ Перечитываю «Выходные сигналы»…"));
    read_settings();
}

// ---- Shared helpers ----

void VortexReaderFrame::_mlog(const QString &text)
{
    log_->append_line(text);
}

QString VortexReaderFrame::_fmt(std::optional<double> value)
{
    return value ? format_general6(*value) : dash;
}

std::optional<double> VortexReaderFrame::_parse_float(const QLineEdit *entry)
{
    const QString text = entry->text().trimmed();
    if (text.isEmpty() || text == dash)
        return std::nullopt;
    const std::optional<double> value = parse_instrument_number(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    if (!value)
        throw std::invalid_argument(QStringLiteral("«%1» — не число").arg(text).toStdString());
    return value;
}

void VortexReaderFrame::_set_entry(QLineEdit *entry, const QString &text)
{
    // Shown from its start, as a text longer than the entry is read from there.
    entry->setText(text);
    entry->setCursorPosition(0);
}

bool VortexReaderFrame::_entry_empty(const QLineEdit *entry)
{
    const QString text = entry->text().trimmed();
    return text.isEmpty() || text == dash;
}

void VortexReaderFrame::_report_problems(const CommandResult &result)
{
    for (const QString &problem : result.problems)
        _mlog(QStringLiteral("⚠️ %1").arg(problem));
}
