#include "guis/generic_identity_block.h"

#include "devices/device_map.h"
#include "devices/generic_device.h"
#include "devices/journal_context.h"
#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/write_report.h"
#include "utils/dash.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Shows what the device holds, from its start, and remembers it as read; «—» for nothing.
void show_text(QLineEdit *entry, const std::optional<QString> &text)
{
    show_read_in_entry(entry, text ? *text : dash());
}

} // namespace

GenericIdentityBlock::GenericIdentityBlock(GenericDevice &device, LogPane *log,
                                           const std::optional<DeviceIdentity> &detected, GenericLevel level,
                                           QWidget *parent)
    : BlockFrame(QStringLiteral("Информация о приборе"), {HeaderButtons::AfterTitle, 40, 8}, parent), device_(device),
      log_(log), detected_(detected), codes_(new QLabel(this)), tag_(new QLineEdit(dash(), this)),
      descriptor_(new QLineEdit(dash(), this)), date_(new QLineEdit(dash(), this)),
      message_(new QLineEdit(dash(), this)), long_tag_(new QLineEdit(dash(), this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &GenericIdentityBlock::read_device_info);
    const bool writes = level == GenericLevel::Service;
    if (writes)
        connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
                &GenericIdentityBlock::write_identity);
    codes_->setWordWrap(true);
    codes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid()->addWidget(codes_, 0, 0, 1, 3);
    for (QLineEdit *entry : {tag_, descriptor_, date_, message_, long_tag_}) {
        // The date goes back with the tag as the device holds it.
        entry->setReadOnly(!writes || entry == date_);
        set_width_in_chars(entry, 34);
    }
    tag_->setMaxLength(tag_length);
    descriptor_->setMaxLength(descriptor_length);
    message_->setMaxLength(message_length);
    long_tag_->setMaxLength(message_length);
    add_row(QStringLiteral("Тег:"), tag_);
    add_row(QStringLiteral("Дескриптор:"), descriptor_);
    add_row(QStringLiteral("Дата:"), date_);
    add_row(QStringLiteral("Сообщение:"), message_);
    add_row(QStringLiteral("Длинная метка:"), long_tag_);
    grid()->setColumnStretch(2, 1);
    show_codes();
}

void GenericIdentityBlock::show_codes()
{
    if (!detected_) {
        codes_->setText(QStringLiteral("Прибор HART"));
        return;
    }
    const DeviceIdentity &id = *detected_;
    codes_->setText(QStringLiteral("Прибор HART: %1; ID прибора %2; версия прибора %3, программы %4, аппаратуры %5")
                        .arg(hart_device_codes(id), device_id_text(id.serial_number))
                        .arg(id.device_rev)
                        .arg(id.fw_version)
                        .arg(id.hw_version));
}

void GenericIdentityBlock::read_device_info()
{
    BusyCursor busy;
    show_codes();
    // What a read that raises does not give is not shown from an earlier one.
    for (QLineEdit *entry : {tag_, descriptor_, date_, message_, long_tag_})
        show_text(entry, std::nullopt);
    QStringList read;
    QStringList missing;
    guarded_call(log_, QStringLiteral("❌ Ошибка чтения тега"), [&] {
        const std::optional<TagRecord> record = device_.read_tag();
        (record ? read : missing) << QStringLiteral("тег, дескриптор и дата");
        held_date_ = record ? record->date : std::nullopt;
        show_text(tag_, record ? std::optional<QString>(record->tag) : std::nullopt);
        show_text(descriptor_, record ? std::optional<QString>(record->descriptor) : std::nullopt);
        show_text(date_, record && record->date ? std::optional<QString>(date_text(*record->date)) : std::nullopt);
    });
    guarded_call(log_, QStringLiteral("❌ Ошибка чтения сообщения"), [&] {
        const std::optional<QString> message = device_.read_message();
        (message ? read : missing) << QStringLiteral("сообщение");
        show_text(message_, message);
    });
    if (device_.has_long_tag())
        guarded_call(log_, QStringLiteral("❌ Ошибка чтения длинной метки"), [&] {
            const std::optional<QString> long_tag = device_.read_long_tag();
            (long_tag ? read : missing) << QStringLiteral("длинная метка");
            show_text(long_tag_, long_tag);
        });
    if (!read.isEmpty())
        log_->append_line(QStringLiteral("✅ Прочитаны: %1").arg(read.join(QStringLiteral(", "))));
    if (!missing.isEmpty())
        log_->append_line(QStringLiteral("⚠️ Прибор не дал: %1").arg(missing.join(QStringLiteral(", "))));
}

void GenericIdentityBlock::show_full_read(const GenericFullData::DeviceInfo &info)
{
    show_codes();
    show_text(tag_, info.tag);
    show_text(descriptor_, info.descriptor);
    show_text(date_, info.date ? std::optional<QString>(date_text(*info.date)) : std::nullopt);
    show_text(message_, info.message);
    show_text(long_tag_, info.long_tag);
    held_date_ = info.date;
}

TextField GenericIdentityBlock::message_field()
{
    return TextField{message_, dash(), TextCharset::PackedAscii, false,
                     [this] { return device_.read_message(); },
                     [this](const QString &text) {
                         const JournalNoteScope noted(device_.journal_note,
                                                      write_note(JournalLabel::Message, last_read(message_), text));
                         return device_.write_message(text);
                     },
                     {QStringLiteral("❌ Ошибка чтения сообщения"), QStringLiteral("⚠️ Прибор не дал: сообщение"),
                      QStringLiteral("✅ Сообщение прочитано"),
                      QStringLiteral("⚠️ Сообщение пустое — записывать нечего"),
                      QStringLiteral("❌ Сообщение не записано"),
                      QStringLiteral("ℹ️ Сообщение переведено в верхний регистр: «%1»"),
                      QStringLiteral("❌ Ошибка записи сообщения"), QStringLiteral("✅ Сообщение записано: «%1»"),
                      QStringLiteral("❌ Сообщение не записано")},
                     &device_};
}

TextField GenericIdentityBlock::long_tag_field()
{
    return TextField{long_tag_, dash(), TextCharset::PrintableAscii, false,
                     [this] { return device_.read_long_tag(); },
                     [this](const QString &text) {
                         const JournalNoteScope noted(device_.journal_note,
                                                      write_note(JournalLabel::LongTag, last_read(long_tag_), text));
                         return device_.write_long_tag(text);
                     },
                     {QStringLiteral("❌ Ошибка чтения длинной метки"),
                      QStringLiteral("⚠️ Прибор не дал: длинная метка"), QStringLiteral("✅ Длинная метка прочитана"),
                      QStringLiteral("⚠️ Длинная метка пустая — записывать нечего"),
                      QStringLiteral("❌ Длинная метка не записана"), QString(),
                      QStringLiteral("❌ Ошибка записи длинной метки"),
                      QStringLiteral("✅ Длинная метка записана: «%1»"), QStringLiteral("❌ Длинная метка не записана")},
                     &device_};
}

void GenericIdentityBlock::write_identity()
{
    BusyCursor busy;
    const bool pair_changed = changed_by_user(tag_) || changed_by_user(descriptor_);
    const bool message_changed = changed_by_user(message_);
    const bool long_tag_changed = changed_by_user(long_tag_);
    if (!pair_changed && !message_changed && !long_tag_changed) {
        log_->append_line(QStringLiteral("ℹ️ Изменений нет — записывать нечего"));
        return;
    }
    if (pair_changed)
        write_tag_and_descriptor();
    if (message_changed)
        write_text_field(log_, message_field());
    if (long_tag_changed && !device_.has_long_tag())
        log_->append_line(QStringLiteral("❌ Длинная метка не записана: у прибора HART %1 её нет (команда 22 — "
                                         "с HART 6)")
                              .arg(device_.universal_revision));
    else if (long_tag_changed)
        write_text_field(log_, long_tag_field());
    log_->append_line(QStringLiteral("↻ Перечитываю «Информация о приборе»…"));
    read_device_info();
}

void GenericIdentityBlock::write_tag_and_descriptor()
{
    const TagPairLines lines{QStringLiteral("⚠️ Тег и дескриптор пустые — записывать нечего"),
                             QStringLiteral("❌ Тег и дескриптор не записаны (тег)"),
                             QStringLiteral("❌ Тег и дескриптор не записаны (дескриптор)"),
                             QStringLiteral("❌ Тег и дескриптор не записаны: прибор не дал того, что хранит")};
    const auto texts = tag_pair_to_write(log_, tag_, descriptor_, lines);
    if (!texts)
        return;
    QString tag = texts->first;
    QString descriptor = texts->second;
    guarded_call(log_, QStringLiteral("❌ Ошибка записи тега и дескриптора"), [&] {
        // Command 18 carries the date too: it goes back as the device holds it.
        const std::optional<DayMonthYear> date = complete_tag_block(
            log_, tag, descriptor, lines, held_date_, [this] { return device_.read_tag(); },
            QStringLiteral("❌ Тег и дескриптор не записаны: прибор не дал своей даты"));
        if (!date)
            return;
        const JournalNoteScope noted(device_.journal_note, tag_pair_note(tag_, descriptor_, tag, descriptor));
        report_write(log_, judge_write(device_.write_tag_serial(tag, descriptor, *date), device_),
                     QStringLiteral("✅ Тег «%1» и дескриптор «%2» записаны").arg(tag, descriptor),
                     QStringLiteral("❌ Тег и дескриптор не записаны"));
    });
}
