#include "guis/vortex_identity_block.h"

#include "devices/journal_context.h"
#include "devices/vortex_device.h"
#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/guarded_call.h"
#include "guis/identity_fields.h"
#include "guis/last_read.h"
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
constexpr int tag_entry_chars = 15;
} // namespace

VortexIdentityBlock::VortexIdentityBlock(VortexDevice &device, LogPane *log,
                                         const std::optional<DeviceIdentity> &detected, QWidget *parent)
    : BlockFrame(QStringLiteral("Информация о приборе"), HeaderButtons{}, parent), device_(device), log_(log),
      detected_(detected)
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &VortexIdentityBlock::read_device_info);
    connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this, &VortexIdentityBlock::write_tag);

    info_model_var_ = new QLabel(QStringLiteral("Модель: ") + dash(), this);
    info_tag_var_ = new QLineEdit(dash(), this);
    set_width_in_chars(info_tag_var_, tag_entry_chars);
    info_tag_var_->setMaxLength(tag_length);
    auto *tag_label = new QLabel(QStringLiteral("Тег (позиция):"), this);
    tag_label->setBuddy(info_tag_var_);
    auto *tag_row = new QHBoxLayout;
    tag_row->setSpacing(10);
    tag_row->addWidget(tag_label);
    tag_row->addWidget(info_tag_var_);
    device_img_label_ = new PictureLabel(this);

    grid()->addWidget(info_model_var_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid()->addLayout(tag_row, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The picture is taller than the two rows: they stay at the top.
    grid()->addWidget(device_img_label_, 0, 1, 3, 1, Qt::AlignCenter);
    grid()->setColumnStretch(1, 1);
    grid()->setRowStretch(2, 1);
}

void VortexIdentityBlock::remember_tag_block(const std::optional<TagDescriptorDate> &record)
{
    tag_block_known_ = record.has_value();
    _last_descriptor = record ? record->descriptor.trimmed() : QString();
    _last_date = record && record->day != 0 ? std::optional<DayMonthYear>({record->day, record->month, record->year})
                                            : std::nullopt;
}

void VortexIdentityBlock::read_device_info()
{
    BusyCursor busy;
    const auto identity =
        known_identity(detected_, device_, log_, QStringLiteral("❌ Ошибка чтения информации о приборе (Cmd0)"));

    QString tag_text = dash();
    bool tag_read = false;
    guarded_call(log_, QStringLiteral("⚠️ Cmd13 (тег): ошибка чтения"), [&] {
        const std::optional<TagDescriptorDate> record = device_.read_tag_descriptor_date();
        remember_tag_block(record);
        tag_read = record.has_value();
        if (record && !record->tag.trimmed().isEmpty())
            tag_text = record->tag.trimmed();
    });

    ShownDeviceInfo info;
    info.model = identity && !identity->model.isEmpty() ? identity->model : device_.model_name();
    if (identity)
        info.device_id = identity->device_id;
    info.tag = tag_text;
    update_device_info(info);
    if (tag_read)
        log_->append_line(QStringLiteral("✅ Прочитан тег: «%1»").arg(tag_text));
    else
        log_->append_line(QStringLiteral("❌ Не удалось прочитать тег"));
    ReadTally reads;
    reads.count(tag_read);
    reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void VortexIdentityBlock::update_device_info(const ShownDeviceInfo &info)
{
    info_model_var_->setText(QStringLiteral("Модель: %1").arg(info.model.value_or(dash())));
    info_tag_var_->setText(info.tag.value_or(dash()));
    remember_read(info_tag_var_, info_tag_var_->text());
    device_img_label_->show_device(info.device_id.value_or(QString()), PictureLabel::ReportMissingFile,
                                   [this](const QString &line) { log_->append_line(line); });
}

void VortexIdentityBlock::write_tag()
{
    BusyCursor busy;
    QString new_tag = info_tag_var_->text().trimmed();
    if (blank_or_dash(new_tag)) {
        log_->append_line(QStringLiteral("⚠️ Тег пустой — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log_, QStringLiteral("❌ Тег не записан"), new_tag, TextCharset::PackedAscii))
        return;
    new_tag =
        upper_case_visibly(log_, info_tag_var_, new_tag, QStringLiteral("ℹ️ Тег переведён в верхний регистр: «%1»"));
    guarded_call(log_, QStringLiteral("❌ Ошибка записи тега"), [&] {
        // The descriptor and date go back as the instrument holds them; never
        // send a descriptor that was not read, or the instrument's would be blanked.
        if (!tag_block_known_) {
            remember_tag_block(device_.read_tag_descriptor_date());
            if (!tag_block_known_) {
                log_->append_line(QStringLiteral("❌ Тег не записан: не удалось прочитать дескриптор и дату (Cmd13)"));
                return;
            }
        }
        std::optional<PartialDate> date;
        if (_last_date)
            date = PartialDate{_last_date->day, _last_date->month, _last_date->year};
        const JournalNoteScope noted(device_.journal_note, write_note(JournalLabel::Tag,
                                                                      last_read(info_tag_var_), new_tag));
        const WriteOutcome outcome =
            judge_write(device_.write_tag_descriptor_date(new_tag, _last_descriptor, date), device_);
        const QString note = _last_date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
        if (report_write(log_, outcome, QStringLiteral("✅ Тег записан: %1%2").arg(new_tag, note),
                         QStringLiteral("❌ Не удалось записать тег")))
            remember_read(info_tag_var_, new_tag);
    });
}
