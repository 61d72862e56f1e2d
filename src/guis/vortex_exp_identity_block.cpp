#include "guis/vortex_exp_identity_block.h"

#include "devices/vortex_exp_device.h"
#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/read_tally.h"
#include "guis/reader_frame.h"
#include "guis/text_refusal.h"
#include "guis/write_report.h"
#include "utils/dash.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int entry_chars = 18;
constexpr int read_button_gap = 8;
constexpr int write_button_gap = 6;
constexpr int picture_left_gap = 20;
constexpr int picture_right_gap = 10;

} // namespace

VortexExpIdentityBlock::VortexExpIdentityBlock(VortexExpDevice &device, LogPane *log,
                                               const std::optional<DeviceIdentity> &detected, QWidget *parent)
    : BlockFrame(QStringLiteral("Информация о приборе"), HeaderButtons{HeaderButtons::AfterTitle, 12, 8}, parent),
      device_(device), log_(log), detected_(detected)
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            [this] { read_device_info(); });

    QGridLayout *grid = this->grid();
    info_model_var_ = new QLabel(QStringLiteral("Модель: %1").arg(device.model_name()), this);
    grid->addWidget(info_model_var_, 0, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);

    const auto add_entry_row = [&](int row, const QString &label, QLineEdit *&entry,
                                   bool (VortexExpIdentityBlock::*read)(bool), void (VortexExpIdentityBlock::*write)()) {
        entry = new QLineEdit(dash(), this);
        set_width_in_chars(entry, entry_chars);
        auto *text = new QLabel(label, this);
        text->setBuddy(entry);
        grid->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(entry, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (!read)
            return;
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(write_button_gap);
        buttons->setContentsMargins(read_button_gap - grid->horizontalSpacing(), 0, 0, 0);
        auto *read_button = new QPushButton(QStringLiteral("📥 Прочитать"), this);
        auto *write_button = new QPushButton(QStringLiteral("💾 Записать"), this);
        buttons->addWidget(read_button);
        buttons->addWidget(write_button);
        grid->addLayout(buttons, row, 2, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
        connect(read_button, &QPushButton::clicked, this, [this, read] { (this->*read)(false); });
        connect(write_button, &QPushButton::clicked, this, [this, write] { (this->*write)(); });
    };
    add_entry_row(1, QStringLiteral("Тег (позиция):"), info_tag_var_, &VortexExpIdentityBlock::read_tag_serial,
                  &VortexExpIdentityBlock::write_tag_serial);
    add_entry_row(2, QStringLiteral("Дескриптор (зав№):"), info_sn_var_, nullptr, nullptr);
    add_entry_row(3, QStringLiteral("Длинная метка:"), info_name_var_, &VortexExpIdentityBlock::read_long_tag,
                  &VortexExpIdentityBlock::write_long_tag);
    add_entry_row(4, QStringLiteral("Сообщение:"), info_msg_var_, &VortexExpIdentityBlock::read_message,
                  &VortexExpIdentityBlock::write_message);

    device_img_label_ = new PictureLabel(this);
    device_img_label_->setContentsMargins(picture_left_gap, 0, picture_right_gap, 0);
    device_img_label_->setMinimumSize(PictureLabel::picture_width + picture_left_gap + picture_right_gap,
                                      PictureLabel::picture_height);
    grid->addWidget(device_img_label_, 0, 4, 5, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(4, 1);
}

void VortexExpIdentityBlock::read_device_info()
{
    BusyCursor busy;
    const auto identity = known_identity(detected_, device_, log_, QStringLiteral("❌ Идентификация (Cmd0)"));
    ReadTally reads;
    reads.count(read_tag_serial());
    reads.count(read_long_tag());
    reads.count(read_message());
    _load_device_image(identity ? std::optional<QString>(identity->device_id) : std::nullopt);
    reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void VortexExpIdentityBlock::_load_device_image(const std::optional<QString> &device_id)
{
    device_img_label_->show_device(device_id.value_or(QString()), PictureLabel::QuietMissingFile,
                                   [this](const QString &line) { log_->append_line(line); });
}

bool VortexExpIdentityBlock::read_tag_serial(bool silent)
{
    BusyCursor busy;
    std::optional<TagDescriptorDate> record;
    try {
        record = device_.read_tag_descriptor_date();
    } catch (const std::exception &e) {
        log_->append_line(QStringLiteral("❌ Тег/Дескриптор (Cmd13): %1").arg(error_text(e)));
        return false;
    }
    if (!record) {
        if (!silent)
            log_->append_line(QStringLiteral("⚠️ Cmd13: пустой ответ"));
        return false;
    }
    show_in_entry(info_tag_var_, or_dash(record->tag));
    show_in_entry(info_sn_var_, or_dash(record->descriptor));
    _last_date_tuple = PartialDate{record->day, record->month, record->year};
    if (!silent) {
        log_->append_line(QStringLiteral("✅ Прочитан тэг (позиция): «%1»").arg(info_tag_var_->text()));
        log_->append_line(QStringLiteral("✅ Прочитан дескриптор (зав№): «%1»").arg(info_sn_var_->text()));
    }
    return true;
}

void VortexExpIdentityBlock::write_tag_serial()
{
    BusyCursor busy;
    QString tag = info_tag_var_->text().trimmed();
    QString serial = info_sn_var_->text().trimmed();
    if ((tag.isEmpty() || tag == dash()) && (serial.isEmpty() || serial == dash())) {
        log_->append_line(QStringLiteral("⚠️ Тег и дескриптор пустые — записывать нечего"));
        return;
    }
    const QString not_written = QStringLiteral("❌ Тег и дескриптор не записаны");
    if ((tag != dash() && refuse_unwritable_text(log_, not_written, tag, TextCharset::PackedAscii))
        || (serial != dash() && refuse_unwritable_text(log_, not_written, serial, TextCharset::PackedAscii)))
        return;

    WriteOutcome outcome;
    std::optional<PartialDate> date;
    try {
        // Command 18 writes both: a field still showing the dash was never
        // read (or is empty on the instrument), so it goes back as the
        // instrument holds it, or nothing is sent.
        if (tag == dash() || serial == dash()) {
            const std::optional<TagDescriptorDate> held = device_.read_tag_descriptor_date();
            if (!held) {
                log_->append_line(not_written + QStringLiteral(": не удалось прочитать то, что хранит прибор (Cmd13)"));
                return;
            }
            _last_date_tuple = PartialDate{held->day, held->month, held->year};
            if (tag == dash())
                tag = held->tag;
            if (serial == dash())
                serial = held->descriptor;
        }
        if (_last_date_tuple && _last_date_tuple->day && *_last_date_tuple->day != 0)
            date = _last_date_tuple;
        outcome = judge_write(device_.write_tag_descriptor_date(tag, serial, date));
    } catch (const std::exception &e) {
        log_->append_line(QStringLiteral("❌ Запись тега/дескриптора (Cmd18): %1").arg(error_text(e)));
        return;
    }
    const QString note = date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
    if (!report_write(log_, outcome,
                      QStringLiteral("✅ Записаны тег «%1» и дескриптор «%2»%3").arg(tag, serial, note),
                      QStringLiteral("❌ Не удалось записать тег/дескриптор")))
        return;
    log_->append_line(QStringLiteral("↻ Перечитываю…"));
    read_tag_serial(true);
}

bool VortexExpIdentityBlock::read_text(bool silent, const std::function<std::optional<QString>()> &read,
                                     QLineEdit *entry, const QString &what, const QString &command,
                                     const QString &done_line)
{
    BusyCursor busy;
    std::optional<QString> text;
    try {
        text = read();
    } catch (const std::exception &e) {
        log_->append_line(QStringLiteral("❌ %1 (%2): %3").arg(what, command, error_text(e)));
        return false;
    }
    if (!text) {
        if (!silent)
            log_->append_line(QStringLiteral("⚠️ %1: пустой ответ").arg(command));
        return false;
    }
    show_in_entry(entry, or_dash(*text));
    if (!silent)
        log_->append_line(done_line.arg(entry->text()));
    return true;
}

void VortexExpIdentityBlock::write_text(const std::function<std::optional<Response>()> &write, const QString &command,
                                      const QString &done_line, const QString &failed_line,
                                      const std::function<void()> &read_back)
{
    WriteOutcome outcome;
    try {
        outcome = judge_write(write());
    } catch (const std::exception &e) {
        log_->append_line(QStringLiteral("❌ %1: %2").arg(command, error_text(e)));
        return;
    }
    if (report_write(log_, outcome, done_line, failed_line))
        read_back();
}

bool VortexExpIdentityBlock::read_long_tag(bool silent)
{
    return read_text(silent, [this] { return device_.read_long_tag(); }, info_name_var_,
              QStringLiteral("Длинная метка"),
              QStringLiteral("Cmd20"), QStringLiteral("✅ Прочитана длинная метка: «%1»"));
}

void VortexExpIdentityBlock::write_long_tag()
{
    BusyCursor busy;
    const QString name = info_name_var_->text().trimmed();
    if (name.isEmpty() || name == dash()) {
        log_->append_line(QStringLiteral("⚠️ Длинная метка — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log_, QStringLiteral("❌ Длинная метка не записана"), name,
                               TextCharset::PrintableAscii))
        return;
    write_text([&] { return device_.write_long_tag(name); }, QStringLiteral("Запись длинной метки (Cmd22)"),
               QStringLiteral("✅ Длинная метка записана: «%1»").arg(name),
               QStringLiteral("❌ Не удалось записать длинную метку"), [this] { read_long_tag(true); });
}

bool VortexExpIdentityBlock::read_message(bool silent)
{
    return read_text(silent, [this] { return device_.read_message(); }, info_msg_var_, QStringLiteral("Сообщение"), QStringLiteral("Cmd12"),
              QStringLiteral("✅ Прочитано сообщение: «%1»"));
}

void VortexExpIdentityBlock::write_message()
{
    BusyCursor busy;
    QString message = info_msg_var_->text().trimmed();
    if (message.isEmpty() || message == dash()) {
        log_->append_line(QStringLiteral("⚠️ Сообщение пустое — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log_, QStringLiteral("❌ Сообщение не записано"), message, TextCharset::PackedAscii))
        return;
    const QString upper = message.toUpper();
    if (upper != message) {
        show_in_entry(info_msg_var_, upper);
        log_->append_line(QStringLiteral("ℹ️ Сообщение переведено в верхний регистр: «%1»").arg(upper));
        message = upper;
    }
    write_text([&] { return device_.write_message(message); }, QStringLiteral("Запись сообщения (Cmd17)"),
               QStringLiteral("✅ Сообщение записано: «%1»").arg(message), QStringLiteral("❌ Не удалось записать сообщение"),
               [this] { read_message(true); });
}


void VortexExpIdentityBlock::show_full_read(const VortexFullData::DeviceInfo &info)
{
    if (info.serial_number)
        show_in_entry(info_sn_var_, QString::number(*info.serial_number));
    // The instrument's descriptor wins; the serial number shows when it is empty.
    const std::pair<const std::optional<QString> &, QLineEdit *> texts[] = {{info.descriptor, info_sn_var_},
                                                                           {info.tag, info_tag_var_},
                                                                           {info.long_tag, info_name_var_},
                                                                           {info.message, info_msg_var_}};
    for (const auto &[text, entry] : texts) {
        if (text && !text->isEmpty())
            show_in_entry(entry, *text);
    }
    if (info.date_tuple)
        _last_date_tuple = info.date_tuple;
    if (info.model && !info.model->isEmpty())
        info_model_var_->setText(QStringLiteral("Модель: %1").arg(*info.model));
}
