#include "guis/electromag_identity_block.h"

#include "devices/electromag_device.h"
#include "devices/journal_context.h"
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
#include "utils/number_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ElectromagIdentityBlock::ElectromagIdentityBlock(ElectromagDevice &device, LogPane *log,
                                                 const std::optional<DeviceIdentity> &detected, QWidget *parent)
    : BlockFrame(QStringLiteral("Информация о приборе"), {HeaderButtons::AfterTitle, 40, 8}, parent),
      device_(device), log_(log), detected_(detected), model_(new QLabel(QStringLiteral("Модель: ") + dash(), this)),
      tag_(new QLineEdit(dash(), this)), coefficient_(new QLabel(QStringLiteral("К-фактор: ") + dash(), this)),
      picture_(new PictureLabel(this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ElectromagIdentityBlock::read_device_info);
    connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            &ElectromagIdentityBlock::write_tag);
    set_width_in_chars(tag_, 15);
    tag_->setMaxLength(tag_length);
    grid()->addWidget(model_, 0, 0, 1, 2);
    add_row(QStringLiteral("Тег (позиция):"), tag_);
    grid()->addWidget(coefficient_, 2, 0, 1, 2);
    grid()->addWidget(picture_, 0, 2, 3, 1, Qt::AlignCenter);
    grid()->setColumnStretch(2, 1);
}

void ElectromagIdentityBlock::read_device_info()
{
    BusyCursor busy;
    const auto identity =
        known_identity(detected_, device_, log_, QStringLiteral("❌ Ошибка чтения информации о приборе (Cmd0)"));

    ReadTally reads;
    QString coefficient = dash();
    bool coefficient_read = false;
    guarded_call(log_, QStringLiteral("⚠️ К-фактор: ошибка чтения"), [&] {
        const auto record = device_.read_sensor_coeff();
        if (record)
            coefficient = format_general6(record->value);
        else
            log_->append_line(QStringLiteral("❌ Не удалось прочитать К-фактор"));
        coefficient_read = record.has_value();
    });
    reads.count(coefficient_read);

    QString tag = dash();
    bool tag_read = false;
    guarded_call(log_, QStringLiteral("⚠️ Тег: ошибка чтения"), [&] {
        const auto record = device_.read_tag();
        tag_block_known_ = record.has_value();
        _last_descriptor = record ? record->descriptor.trimmed() : QString();
        _last_date = record ? record->date : std::nullopt;
        if (record)
            tag = or_dash(record->tag.trimmed());
        else
            log_->append_line(QStringLiteral("❌ Не удалось прочитать тег"));
        tag_read = record.has_value();
    });
    reads.count(tag_read);

    const QString model = identity && !identity->model.isEmpty() ? identity->model : device_.model_name();
    update_device_info({model, identity ? identity->device_id : QString(), coefficient, tag});
    reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void ElectromagIdentityBlock::update_device_info(const ShownIdentity &info)
{
    model_->setText(QStringLiteral("Модель: %1").arg(or_dash(info.model)));
    tag_->setText(or_dash(info.tag));
    remember_read(tag_, info.tag);
    coefficient_->setText(QStringLiteral("К-фактор: %1").arg(or_dash(info.sensor_coeff)));
    picture_->show_device(info.device_id, PictureLabel::ReportMissingFile,
                          [this](const QString &line) { log_->append_line(line); });
}

bool ElectromagIdentityBlock::remember_tag_block()
{
    const auto record = device_.read_tag();
    if (!record)
        return false;
    tag_block_known_ = true;
    _last_descriptor = record->descriptor.trimmed();
    _last_date = record->date;
    return true;
}

void ElectromagIdentityBlock::write_tag()
{
    BusyCursor busy;
    QString new_tag = tag_->text().trimmed();
    if (new_tag.isEmpty()) {
        log_->append_line(QStringLiteral("⚠️ Тег пустой — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log_, QStringLiteral("❌ Тег не записан"), new_tag, TextCharset::PackedAscii))
        return;
    new_tag = upper_case_visibly(log_, tag_, new_tag, QStringLiteral("ℹ️ Тег переведён в верхний регистр: «%1»"));
    guarded_call(log_, QStringLiteral("❌ Ошибка записи тега"), [&] {
        // Command 18 also writes the descriptor and the date: without them
        // from an earlier read, they are read now, or nothing is written.
        if (!tag_block_known_ && !remember_tag_block()) {
            log_->append_line(QStringLiteral("❌ Тег не записан: не удалось прочитать дескриптор и дату прибора"));
            return;
        }
        const JournalNoteScope noted(device_.journal_note,
                                     write_note(JournalLabel::Tag, last_read(tag_), new_tag));
        // A reply too short to hold the date leaves the day of the write, said so.
        const QString note = _last_date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
        if (report_write(log_, judge_write(device_.write_tag_serial(new_tag, _last_descriptor, _last_date), device_),
                         QStringLiteral("✅ Тег записан: %1%2").arg(new_tag, note),
                         QStringLiteral("❌ Не удалось записать тег")))
            remember_read(tag_, new_tag);
    });
}
