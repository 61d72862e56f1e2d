#include "guis/electromag_identity_block.h"

#include "devices/electromag_device.h"
#include "guis/char_width.h"
#include "guis/guarded_call.h"
#include "guis/identity_fields.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/port_job.h"
#include "guis/read_tally.h"
#include "guis/reader_frame.h"
#include "utils/dash.h"
#include "utils/number_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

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
    struct Read {
        ShownIdentity shown{QString(), QString(), dash(), dash()};
        std::optional<std::optional<TagRecord>> tag_block;   // the reply to command 13, when it was judged
        ReadTally reads;
    };
    auto read = std::make_shared<Read>();
    const ScreenSink log(log_, this);
    start_job(
        this, device_,
        [&device = device_, detected = detected_, log, read] {
            bool coefficient_read = false;
            const auto identity = known_identity(detected, device, log,
                                                 QStringLiteral("❌ Ошибка чтения информации о приборе (Cmd0)"));
            guarded_call(log, QStringLiteral("⚠️ К-фактор: ошибка чтения"), [&] {
                const auto record = device.read_sensor_coeff();
                if (record)
                    read->shown.sensor_coeff = format_general6(record->value);
                else
                    log.say(QStringLiteral("❌ Не удалось прочитать К-фактор"));
                coefficient_read = record.has_value();
            });
            read->reads.count(coefficient_read);

            bool tag_read = false;
            guarded_call(log, QStringLiteral("⚠️ Тег: ошибка чтения"), [&] {
                const auto record = device.read_tag();
                read->tag_block = record;
                if (record)
                    read->shown.tag = or_dash(record->tag.trimmed());
                else
                    log.say(QStringLiteral("❌ Не удалось прочитать тег"));
                tag_read = record.has_value();
            });
            read->reads.count(tag_read);
            read->shown.model = identity && !identity->model.isEmpty() ? identity->model : device.model_name();
            read->shown.device_id = identity ? identity->device_id : QString();
        },
        [this, read] {
            if (read->tag_block)
                remember_tag_block(*read->tag_block);
            update_device_info(read->shown);
            read->reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                              QStringLiteral("Информация о приборе не прочитана"));
        });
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

void ElectromagIdentityBlock::remember_tag_block(const std::optional<TagRecord> &record)
{
    held_ = record ? std::optional<HeldTagBlock>({record->descriptor.trimmed(), record->date}) : std::nullopt;
}

void ElectromagIdentityBlock::write_tag()
{
    // Command 18 also writes the descriptor and the date: without them from
    // an earlier read, they are read now, or nothing is written.
    start_tag_write(this, log_, device_, tag_, held_,
                    {false, QStringLiteral("❌ Тег не записан: не удалось прочитать дескриптор и дату прибора"),
                     [&device = device_]() -> std::optional<HeldTagBlock> {
                         const auto record = device.read_tag();
                         if (!record)
                             return std::nullopt;
                         return HeldTagBlock{record->descriptor.trimmed(), record->date};
                     },
                     [&device = device_](const QString &tag, const HeldTagBlock &held) {
                         return device.write_tag_serial(tag, held.descriptor, held.date);
                     }});
}
