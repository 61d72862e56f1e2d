#include "guis/vortex_exp_identity_block.h"

#include "devices/journal_context.h"
#include "devices/vortex_exp_device.h"
#include "devices/write_outcome.h"
#include "guis/char_width.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/port_job.h"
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

constexpr int identity_entry_chars = 18;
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
    QPushButton *read_all = add_button(QStringLiteral("📥 Прочитать"));
    read_all->setAccessibleName(QStringLiteral("Прочитать: Информация о приборе"));
    connect(read_all, &QPushButton::clicked, this, [this] { read_device_info(); });

    QGridLayout *grid = this->grid();
    info_model_var_ = new QLabel(QStringLiteral("Модель: %1").arg(device.model_name()), this);
    grid->addWidget(info_model_var_, 0, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);

    using Read = void (VortexExpIdentityBlock::*)(bool);
    using Write = void (VortexExpIdentityBlock::*)();
    const auto add_entry_row = [&](int row, const QString &label, QLineEdit *&entry, Read read, Write write) {
        entry = new QLineEdit(dash(), this);
        set_width_in_chars(entry, identity_entry_chars);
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
        const QString field = QString(label).remove(QLatin1Char(':'));
        read_button->setAccessibleName(QStringLiteral("Прочитать: %1").arg(field));
        write_button->setAccessibleName(QStringLiteral("Записать: %1").arg(field));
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

    info_tag_var_->setMaxLength(tag_length);
    info_sn_var_->setMaxLength(descriptor_length);
    info_name_var_->setMaxLength(message_length);
    info_msg_var_->setMaxLength(message_length);

    device_img_label_ = new PictureLabel(this);
    device_img_label_->setContentsMargins(picture_left_gap, 0, picture_right_gap, 0);
    device_img_label_->setMinimumSize(PictureLabel::picture_width + picture_left_gap + picture_right_gap,
                                      PictureLabel::picture_height);
    grid->addWidget(device_img_label_, 0, 4, 5, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(4, 1);
}

void VortexExpIdentityBlock::read_device_info()
{
    const ScreenSink log(log_, this);
    start_job(this, device_,
              [block = this, &device = device_, detected = detected_, log, long_tag = long_tag_field(),
               message = message_field()] {
        const auto identity = known_identity(detected, device, log, QStringLiteral("❌ Идентификация (Cmd0)"));
        ReadTally reads;
        reads.count(read_tag_serial_in(block, device, log, false));
        reads.count(read_text_field(log, long_tag));
        reads.count(read_text_field(log, message));
        log.show([block, id = identity ? std::optional<QString>(identity->device_id) : std::nullopt] {
            block->_load_device_image(id);
        });
        reads.close(log, QStringLiteral("Информация о приборе прочитана"),
                    QStringLiteral("Информация о приборе не прочитана"));
    });
}

void VortexExpIdentityBlock::_load_device_image(const std::optional<QString> &device_id)
{
    device_img_label_->show_device(device_id.value_or(QString()), PictureLabel::QuietMissingFile,
                                   [this](const QString &line) { log_->append_line(line); });
}

TextField VortexExpIdentityBlock::long_tag_field()
{
    return TextField{info_name_var_, dash(), TextCharset::PrintableAscii, true,
                     [&device = device_] { return device.read_long_tag(); },
                     [&device = device_](const QString &text) { return device.write_long_tag(text); },
                     JournalLabel::LongTag,
                     {QStringLiteral("❌ Длинная метка (Cmd20)"),
                      QStringLiteral("⚠️ Cmd20: пустой ответ"),
                      QStringLiteral("✅ Прочитана длинная метка: «%1»"),
                      QStringLiteral("⚠️ Длинная метка — записывать нечего"),
                      QStringLiteral("❌ Длинная метка не записана"),
                      QString(),
                      QStringLiteral("❌ Запись длинной метки (Cmd22)"),
                      QStringLiteral("✅ Длинная метка записана: «%1»"),
                      QStringLiteral("❌ Не удалось записать длинную метку")}, &device_};
}

TextField VortexExpIdentityBlock::message_field()
{
    // Packed ASCII has no lower-case letters: the entry shows what is sent.
    return TextField{info_msg_var_, dash(), TextCharset::PackedAscii, true,
                     [&device = device_] { return device.read_message(); },
                     [&device = device_](const QString &text) { return device.write_message(text); },
                     JournalLabel::Message,
                     {QStringLiteral("❌ Сообщение (Cmd12)"),
                      QStringLiteral("⚠️ Cmd12: пустой ответ"),
                      QStringLiteral("✅ Прочитано сообщение: «%1»"),
                      QStringLiteral("⚠️ Сообщение пустое — записывать нечего"),
                      QStringLiteral("❌ Сообщение не записано"),
                      QStringLiteral("ℹ️ Сообщение переведено в верхний регистр: «%1»"),
                      QStringLiteral("❌ Запись сообщения (Cmd17)"),
                      QStringLiteral("✅ Сообщение записано: «%1»"),
                      QStringLiteral("❌ Не удалось записать сообщение")}, &device_};
}

bool VortexExpIdentityBlock::read_tag_serial_in(VortexExpIdentityBlock *block, VortexExpDevice &device,
                                                const ScreenSink &log, bool silent)
{
    std::optional<TagDescriptorDate> record;
    if (!guarded_call(log, QStringLiteral("❌ Тег/Дескриптор (Cmd13)"),
                      [&] { record = device.read_tag_descriptor_date(); }))
        return false;
    if (!record) {
        if (!silent)
            log.say(QStringLiteral("⚠️ Cmd13: пустой ответ"));
        return false;
    }
    const QString tag = or_dash(record->tag);
    const QString descriptor = or_dash(record->descriptor);
    log.show([block, tag, descriptor, date = PartialDate{record->day, record->month, record->year}] {
        show_read_in_entry(block->info_tag_var_, tag);
        show_read_in_entry(block->info_sn_var_, descriptor);
        block->_last_date_tuple = date;
    });
    if (!silent) {
        log.say(QStringLiteral("✅ Прочитан тэг (позиция): «%1»").arg(tag));
        log.say(QStringLiteral("✅ Прочитан дескриптор (зав№): «%1»").arg(descriptor));
    }
    return true;
}

void VortexExpIdentityBlock::read_tag_serial(bool silent)
{
    const ScreenSink log(log_, this);
    start_job(this, device_,
              [block = this, &device = device_, log, silent] { read_tag_serial_in(block, device, log, silent); });
}

void VortexExpIdentityBlock::write_tag_serial()
{
    const QString not_written = QStringLiteral("❌ Тег и дескриптор не записаны");
    const TagPairLines lines{QStringLiteral("⚠️ Тег и дескриптор пустые — записывать нечего"), not_written,
                             not_written,
                             not_written + QStringLiteral(": не удалось прочитать то, что хранит прибор (Cmd13)")};
    const auto texts = tag_pair_to_write(log_, info_tag_var_, info_sn_var_, lines);
    if (!texts)
        return;
    const ScreenSink log(log_, this);
    start_job(this, device_,
              [block = this, &device = device_, log, lines, tag = texts->first, serial = texts->second,
               held = held_tag_pair(info_tag_var_, info_sn_var_), last_date = _last_date_tuple]() mutable {
        WriteOutcome outcome;
        std::optional<PartialDate> date;
        bool complete = false;
        const bool sent = guarded_call(log, QStringLiteral("❌ Запись тега/дескриптора (Cmd18)"), [&] {
            // A half never read (or empty on the instrument) goes back as held, with
            // the date held; a date no read gave is read now.
            std::optional<TagDescriptorDate> held_block;
            const auto read_held = [&] {
                if (!held_block)
                    held_block = device.read_tag_descriptor_date();
                if (held_block) {
                    last_date = PartialDate{held_block->day, held_block->month, held_block->year};
                    log.show([block, kept = *last_date] { block->_last_date_tuple = kept; });
                }
                return held_block;
            };
            complete = complete_tag_pair(log, tag, serial, lines, [&] {
                const std::optional<TagDescriptorDate> record = read_held();
                return record ? std::optional<std::pair<QString, QString>>({record->tag, record->descriptor})
                              : std::nullopt;
            });
            if (!complete)
                return;
            if (!last_date && !read_held()) {
                complete = false;
                log.say(lines.held_not_read);
                return;
            }
            if (last_date && last_date->day && *last_date->day != 0)
                date = last_date;
            const JournalNoteScope noted(device.journal_note, tag_pair_note(held, tag, serial));
            outcome = judge_write(device.write_tag_descriptor_date(tag, serial, date), device);
        });
        if (!sent || !complete)
            return;
        const QString note = date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
        if (!report_write(log, outcome,
                          QStringLiteral("✅ Записаны тег «%1» и дескриптор «%2»%3").arg(tag, serial, note),
                          QStringLiteral("❌ Не удалось записать тег/дескриптор")))
            return;
        log.say(QStringLiteral("↻ Перечитываю…"));
        read_tag_serial_in(block, device, log, true);
    });
}

void VortexExpIdentityBlock::read_long_tag(bool silent)
{
    start_text_read(this, log_, long_tag_field(), silent);
}

void VortexExpIdentityBlock::write_long_tag()
{
    start_text_write(this, log_, long_tag_field());
}

void VortexExpIdentityBlock::read_message(bool silent)
{
    start_text_read(this, log_, message_field(), silent);
}

void VortexExpIdentityBlock::write_message()
{
    start_text_write(this, log_, message_field());
}

void VortexExpIdentityBlock::show_full_read(const VortexFullData::DeviceInfo &info)
{
    // Each entry shows what this read gave ("—" for an empty text, and for
    // what it did not give), never a value of an earlier read; the descriptor
    // is the meter's own, empty or not.
    const std::pair<const std::optional<QString> &, QLineEdit *> texts[] = {{info.descriptor, info_sn_var_},
                                                                           {info.tag, info_tag_var_},
                                                                           {info.long_tag, info_name_var_},
                                                                           {info.message, info_msg_var_}};
    for (const auto &[text, entry] : texts)
        show_read_in_entry(entry, or_dash(text.value_or(QString())));
    _last_date_tuple = info.date_tuple;
    if (info.model && !info.model->isEmpty())
        info_model_var_->setText(QStringLiteral("Модель: %1").arg(*info.model));
}
