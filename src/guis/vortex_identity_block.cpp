#include "guis/vortex_identity_block.h"

#include "devices/vortex_device.h"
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

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

constexpr int tag_entry_chars = 15;

// The descriptor and date a reply to command 13 holds, sent back with a tag;
// a day 0 is no date.
std::optional<HeldTagBlock> held_tag_block(const std::optional<TagDescriptorDate> &record)
{
    if (!record)
        return std::nullopt;
    HeldTagBlock held{record->descriptor.trimmed(), std::nullopt};
    if (record->day != 0)
        held.date = DayMonthYear{record->day, record->month, record->year};
    return held;
}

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

void VortexIdentityBlock::read_device_info()
{
    struct Read {
        ShownDeviceInfo shown;
        std::optional<std::optional<TagDescriptorDate>> tag_block;   // the reply to command 13, when it was judged
    };
    auto read = std::make_shared<Read>();
    const ScreenSink log(log_, this);
    start_job(
        this, device_,
        [&device = device_, detected = detected_, log, read] {
            const auto identity = known_identity(detected, device, log,
                                                 QStringLiteral("❌ Ошибка чтения информации о приборе (Cmd0)"));
            read->shown.tag = dash();
            guarded_call(log, QStringLiteral("⚠️ Cmd13 (тег): ошибка чтения"), [&] {
                const std::optional<TagDescriptorDate> record = device.read_tag_descriptor_date();
                read->tag_block = record;
                if (record && !record->tag.trimmed().isEmpty())
                    read->shown.tag = record->tag.trimmed();
            });
            read->shown.model = identity && !identity->model.isEmpty() ? identity->model : device.model_name();
            if (identity)
                read->shown.device_id = identity->device_id;
        },
        [this, read] {
            const bool tag_read = read->tag_block && read->tag_block->has_value();
            if (read->tag_block)
                held_ = held_tag_block(*read->tag_block);
            update_device_info(read->shown);
            if (tag_read)
                log_->append_line(QStringLiteral("✅ Прочитан тег: «%1»").arg(*read->shown.tag));
            else
                log_->append_line(QStringLiteral("❌ Не удалось прочитать тег"));
            ReadTally reads;
            reads.count(tag_read);
            reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                        QStringLiteral("Информация о приборе не прочитана"));
        });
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
    start_tag_write(this, log_, device_, info_tag_var_, held_,
                    {true, QStringLiteral("❌ Тег не записан: не удалось прочитать дескриптор и дату (Cmd13)"),
                     [&device = device_] { return held_tag_block(device.read_tag_descriptor_date()); },
                     [&device = device_](const QString &tag, const HeldTagBlock &held) {
                         std::optional<PartialDate> date;
                         if (held.date)
                             date = PartialDate{held.date->day, held.date->month, held.date->year};
                         return device.write_tag_descriptor_date(tag, held.descriptor, date);
                     }});
}
