#include "guis/vortex_exp_gui.h"

#include "devices/vortex_modes.h"
#include "devices/write_outcome.h"
#include "guis/block_frame.h"
#include "guis/busy_cursor.h"
#include "guis/guarded_call.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/read_tally.h"
#include "guis/text_refusal.h"
#include "guis/vortex_media_block.h"
#include "guis/write_report.h"
#include "reports/report_file.h"
#include "reports/vortex_report.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QDateTime>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int entry_chars = 18;
constexpr int read_button_gap = 8;
constexpr int write_button_gap = 6;
constexpr int picture_left_gap = 20;
constexpr int picture_right_gap = 10;

const QString dash = QStringLiteral("—");

QString shown_or_dash(const QString &text)
{
    return text.isEmpty() ? dash : text;
}

} // namespace

VortexExpReaderFrame::VortexExpReaderFrame(QWidget *parent, std::shared_ptr<VortexExpDevice> device_)
    : VortexReaderFrame(parent, device_), ask_save_path(report_save_dialog(this)), exp_device(std::move(device_))
{
    // The user screen's information block gives way to this screen's own, at the top.
    BlockFrame *old_block = info_block_;
    blocks_->removeWidget(old_block);
    delete old_block;
    info_block_ = _build_info_block();
    blocks_->insertWidget(0, info_block_);
}

BlockFrame *VortexExpReaderFrame::_build_info_block()
{
    auto *block = new BlockFrame(QStringLiteral("Информация о приборе"), HeaderButtons{HeaderButtons::AfterTitle, 12, 8},
                                 this);
    connect(block->add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            [this] { read_device_info(); });

    QGridLayout *grid = block->grid();
    info_model_var = new QLabel(QStringLiteral("Модель: %1").arg(device->model_name()), block);
    grid->addWidget(info_model_var, 0, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);

    const auto add_entry_row = [&](int row, const QString &label, QLineEdit *&entry, bool (VortexExpReaderFrame::*read)(bool),
                                   void (VortexExpReaderFrame::*write)()) {
        entry = new QLineEdit(dash, block);
        set_width_in_chars(entry, entry_chars);
        auto *text = new QLabel(label, block);
        text->setBuddy(entry);
        grid->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(entry, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (!read)
            return;
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(write_button_gap);
        buttons->setContentsMargins(read_button_gap - grid->horizontalSpacing(), 0, 0, 0);
        auto *read_button = new QPushButton(QStringLiteral("📥 Прочитать"), block);
        auto *write_button = new QPushButton(QStringLiteral("💾 Записать"), block);
        buttons->addWidget(read_button);
        buttons->addWidget(write_button);
        grid->addLayout(buttons, row, 2, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
        connect(read_button, &QPushButton::clicked, this, [this, read] { (this->*read)(false); });
        connect(write_button, &QPushButton::clicked, this, [this, write] { (this->*write)(); });
    };
    add_entry_row(1, QStringLiteral("Тег (позиция):"), info_tag_var, &VortexExpReaderFrame::read_tag_serial,
                  &VortexExpReaderFrame::write_tag_serial);
    add_entry_row(2, QStringLiteral("Дескриптор (зав№):"), info_sn_var, nullptr, nullptr);
    add_entry_row(3, QStringLiteral("Длинная метка:"), info_name_var, &VortexExpReaderFrame::read_long_tag,
                  &VortexExpReaderFrame::write_long_tag);
    add_entry_row(4, QStringLiteral("Сообщение:"), info_msg_var, &VortexExpReaderFrame::read_message,
                  &VortexExpReaderFrame::write_message);

    device_img_label = new PictureLabel(block);
    device_img_label->setContentsMargins(picture_left_gap, 0, picture_right_gap, 0);
    device_img_label->setMinimumSize(PictureLabel::picture_width + picture_left_gap + picture_right_gap,
                                     PictureLabel::picture_height);
    grid->addWidget(device_img_label, 0, 4, 5, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(4, 1);
    return block;
}

void VortexExpReaderFrame::read_device_info()
{
    BusyCursor busy;
    const auto identity = known_identity(*device, QStringLiteral("❌ Идентификация (Cmd0)"));
    ReadTally reads;
    reads.count(read_tag_serial());
    reads.count(read_long_tag());
    reads.count(read_message());
    _load_device_image(identity ? std::optional<QString>(identity->device_id) : std::nullopt);
    reads.close(log(), QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void VortexExpReaderFrame::update_device_info(const ShownDeviceInfo &info)
{
    _load_device_image(info.device_id);
}

void VortexExpReaderFrame::_load_device_image(const std::optional<QString> &device_id)
{
    device_img_label->show_device(device_id.value_or(QString()), PictureLabel::QuietMissingFile,
                                  [this](const QString &line) { _mlog(line); });
}

bool VortexExpReaderFrame::read_tag_serial(bool silent)
{
    BusyCursor busy;
    std::optional<TagDescriptorDate> record;
    try {
        record = exp_device->read_tag_descriptor_date();
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Тег/Дескриптор (Cmd13): %1").arg(error_text(e)));
        return false;
    }
    if (!record) {
        if (!silent)
            _mlog(QStringLiteral("⚠️ Cmd13: пустой ответ"));
        return false;
    }
    _set_entry(info_tag_var, shown_or_dash(record->tag));
    _set_entry(info_sn_var, shown_or_dash(record->descriptor));
    _last_date_tuple = PartialDate{record->day, record->month, record->year};
    if (!silent) {
        _mlog(QStringLiteral("✅ Прочитан тэг (позиция): «%1»").arg(info_tag_var->text()));
        _mlog(QStringLiteral("✅ Прочитан дескриптор (зав№): «%1»").arg(info_sn_var->text()));
    }
    return true;
}

void VortexExpReaderFrame::write_tag_serial()
{
    BusyCursor busy;
    QString tag = info_tag_var->text().trimmed();
    QString serial = info_sn_var->text().trimmed();
    if ((tag.isEmpty() || tag == dash) && (serial.isEmpty() || serial == dash)) {
        _mlog(QStringLiteral("⚠️ Тег и дескриптор пустые — записывать нечего"));
        return;
    }
    const QString not_written = QStringLiteral("❌ Тег и дескриптор не записаны");
    if ((tag != dash && refuse_unwritable_text(log(), not_written, tag, TextCharset::PackedAscii))
        || (serial != dash && refuse_unwritable_text(log(), not_written, serial, TextCharset::PackedAscii)))
        return;

    WriteOutcome outcome;
    std::optional<PartialDate> date;
    try {
        // Command 18 writes both: a field still showing the dash was never
        // read (or is empty on the instrument), so it goes back as the
        // instrument holds it, or nothing is sent.
        if (tag == dash || serial == dash) {
            const std::optional<TagDescriptorDate> held = exp_device->read_tag_descriptor_date();
            if (!held) {
                _mlog(not_written + QStringLiteral(": не удалось прочитать то, что хранит прибор (Cmd13)"));
                return;
            }
            _last_date_tuple = PartialDate{held->day, held->month, held->year};
            if (tag == dash)
                tag = held->tag;
            if (serial == dash)
                serial = held->descriptor;
        }
        if (_last_date_tuple && _last_date_tuple->day && *_last_date_tuple->day != 0)
            date = _last_date_tuple;
        outcome = judge_write(exp_device->write_tag_descriptor_date(tag, serial, date));
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ Запись тега/дескриптора (Cmd18): %1").arg(error_text(e)));
        return;
    }
    const QString note = date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
    if (!report_write(log(), outcome,
                      QStringLiteral("✅ Записаны тег «%1» и дескриптор «%2»%3").arg(tag, serial, note),
                      QStringLiteral("❌ Не удалось записать тег/дескриптор")))
        return;
    _mlog(QStringLiteral("↻ Перечитываю…"));
    read_tag_serial(true);
}

bool VortexExpReaderFrame::read_text(bool silent, const std::function<std::optional<QString>()> &read,
                                     QLineEdit *entry, const QString &what, const QString &command,
                                     const QString &done_line)
{
    BusyCursor busy;
    std::optional<QString> text;
    try {
        text = read();
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ %1 (%2): %3").arg(what, command, error_text(e)));
        return false;
    }
    if (!text) {
        if (!silent)
            _mlog(QStringLiteral("⚠️ %1: пустой ответ").arg(command));
        return false;
    }
    _set_entry(entry, shown_or_dash(*text));
    if (!silent)
        _mlog(done_line.arg(entry->text()));
    return true;
}

void VortexExpReaderFrame::write_text(const std::function<std::optional<Response>()> &write, const QString &command,
                                      const QString &done_line, const QString &failed_line,
                                      const std::function<void()> &read_back)
{
    WriteOutcome outcome;
    try {
        outcome = judge_write(write());
    } catch (const std::exception &e) {
        _mlog(QStringLiteral("❌ %1: %2").arg(command, error_text(e)));
        return;
    }
    if (report_write(log(), outcome, done_line, failed_line))
        read_back();
}

bool VortexExpReaderFrame::read_long_tag(bool silent)
{
    return read_text(silent, [this] { return exp_device->read_long_tag(); }, info_name_var,
              QStringLiteral("Длинная метка"),
              QStringLiteral("Cmd20"), QStringLiteral("✅ Прочитана длинная метка: «%1»"));
}

void VortexExpReaderFrame::write_long_tag()
{
    BusyCursor busy;
    const QString name = info_name_var->text().trimmed();
    if (name.isEmpty() || name == dash) {
        _mlog(QStringLiteral("⚠️ Длинная метка — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log(), QStringLiteral("❌ Длинная метка не записана"), name,
                               TextCharset::PrintableAscii))
        return;
    write_text([&] { return exp_device->write_long_tag(name); }, QStringLiteral("Запись длинной метки (Cmd22)"),
               QStringLiteral("✅ Длинная метка записана: «%1»").arg(name),
               QStringLiteral("❌ Не удалось записать длинную метку"), [this] { read_long_tag(true); });
}

bool VortexExpReaderFrame::read_message(bool silent)
{
    return read_text(silent, [this] { return exp_device->read_message(); }, info_msg_var, QStringLiteral("Сообщение"), QStringLiteral("Cmd12"),
              QStringLiteral("✅ Прочитано сообщение: «%1»"));
}

void VortexExpReaderFrame::write_message()
{
    BusyCursor busy;
    QString message = info_msg_var->text().trimmed();
    if (message.isEmpty() || message == dash) {
        _mlog(QStringLiteral("⚠️ Сообщение пустое — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log(), QStringLiteral("❌ Сообщение не записано"), message, TextCharset::PackedAscii))
        return;
    const QString upper = message.toUpper();
    if (upper != message) {
        _set_entry(info_msg_var, upper);
        _mlog(QStringLiteral("ℹ️ Сообщение переведено в верхний регистр: «%1»").arg(upper));
        message = upper;
    }
    write_text([&] { return exp_device->write_message(message); }, QStringLiteral("Запись сообщения (Cmd17)"),
               QStringLiteral("✅ Сообщение записано: «%1»").arg(message), QStringLiteral("❌ Не удалось записать сообщение"),
               [this] { read_message(true); });
}

void VortexExpReaderFrame::read_all_and_save()
{
    VortexFullRead result;
    {
        BusyCursor busy;
        try {
            result = exp_device->read_all_data();
        } catch (const std::exception &e) {
            _mlog(QStringLiteral("❌ Ошибка чтения данных: %1").arg(error_text(e)));
            return;
        }
        _apply_read_all_data(result.data);
    }

    const std::optional<QString> path =
        ask_save_path(report_file_name(QStringLiteral("vortex"), QDateTime::currentDateTime()));
    if (!path || path->isEmpty())
        return;
    const ReportSave saved = save_report(*path, _format_read_all_text(result.data, result.errors));
    if (!saved.saved) {
        _mlog(QStringLiteral("❌ Ошибка сохранения файла: %1").arg(saved.error));
        return;
    }
    if (result.errors.isEmpty()) {
        _mlog(QStringLiteral("✅ Данные сохранены в %1").arg(*path));
        return;
    }
    _mlog(QStringLiteral("⚠️ Данные сохранены в %1 (были ошибки чтения)").arg(*path));
    for (const QString &error : result.errors)
        _mlog(QStringLiteral("   • %1").arg(error));
}

QString VortexExpReaderFrame::_format_read_all_text(const VortexFullData &data, const QStringList &errors)
{
    return vortex_report_text(data, errors);
}

void VortexExpReaderFrame::_apply_read_all_data(const VortexFullData &data)
{
    const VortexFullData::DeviceInfo &info = data.device_info;
    if (info.serial_number)
        _set_entry(info_sn_var, QString::number(*info.serial_number));
    // The instrument's descriptor wins; the serial number shows when it is empty.
    const std::pair<const std::optional<QString> &, QLineEdit *> texts[] = {{info.descriptor, info_sn_var},
                                                                           {info.tag, info_tag_var},
                                                                           {info.long_tag, info_name_var},
                                                                           {info.message, info_msg_var}};
    for (const auto &[text, entry] : texts) {
        if (text && !text->isEmpty())
            _set_entry(entry, *text);
    }
    if (info.date_tuple)
        _last_date_tuple = info.date_tuple;
    if (info.model && !info.model->isEmpty())
        info_model_var->setText(QStringLiteral("Модель: %1").arg(*info.model));

    const VortexFullData::Outputs &outputs = data.outputs;
    if (outputs.unit_code) {
        _apply_flow_unit_list(_last_vortex_mode, *outputs.unit_code);
        // Shown with the code read, so that a write sends it back as it was.
        unit_combobox->set_read_value(get_unit_name(*outputs.unit_code), *outputs.unit_code);
    }
    // A value the instrument sent that is no finite number shows as in the report.
    if (outputs.max_flow)
        _set_entry(upv_entry, format_fixed(*outputs.max_flow, 2));
    if (outputs.avg_damping)
        _set_entry(avg_damping_entry, format_fixed(*outputs.avg_damping, 2));

    const VortexMedia &media = data.media;
    if (media.vortex_mode) {
        const int mode = *media.vortex_mode;
        _last_vortex_mode = mode;
        const auto label = _mode_labels.find(mode);
        if (label != _mode_labels.end())
            media_block->media_mode_combobox->set_text(label->second);
        _apply_flow_unit_list(mode);
    }
    const std::pair<const std::optional<double> &, QLineEdit *> values[] = {
        {media.liquid_density, media_block->liquid_density_entry},
        {media.gas_density, media_block->gas_density_entry},
        {media.gas_press, media_block->gas_press_entry},
        {media.gas_temperature, media_block->gas_temp_entry}};
    for (const auto &[value, entry] : values) {
        if (value)
            _set_entry(entry, format_general6(*value));
    }
    _update_media_visibility();
}
