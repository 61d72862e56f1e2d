#include "guis/generic_identity_block.h"

#include "devices/device_map.h"
#include "devices/generic_device.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "utils/dash.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

void show_text(QLineEdit *entry, const std::optional<QString> &text)
{
    entry->setText(text ? *text : dash());
    entry->setCursorPosition(0);
}

} // namespace

GenericIdentityBlock::GenericIdentityBlock(GenericDevice &device, LogPane *log,
                                           const std::optional<DeviceIdentity> &detected, QWidget *parent)
    : BlockFrame(QStringLiteral("Информация о приборе"), {HeaderButtons::AfterTitle, 40, 8}, parent), device_(device),
      log_(log), detected_(detected), codes_(new QLabel(this)), tag_(new QLineEdit(dash(), this)),
      descriptor_(new QLineEdit(dash(), this)), date_(new QLineEdit(dash(), this)),
      message_(new QLineEdit(dash(), this)), long_tag_(new QLineEdit(dash(), this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &GenericIdentityBlock::read_device_info);
    codes_->setWordWrap(true);
    codes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid()->addWidget(codes_, 0, 0, 1, 3);
    for (QLineEdit *entry : {tag_, descriptor_, date_, message_, long_tag_}) {
        entry->setReadOnly(true);
        set_width_in_chars(entry, 34);
    }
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
        show_text(tag_, record ? std::optional<QString>(record->tag) : std::nullopt);
        show_text(descriptor_, record ? std::optional<QString>(record->descriptor) : std::nullopt);
        show_text(date_, record && record->date ? std::optional<QString>(date_text(*record->date)) : std::nullopt);
    });
    guarded_call(log_, QStringLiteral("❌ Ошибка чтения сообщения"), [&] {
        const std::optional<QString> message = device_.read_message();
        (message ? read : missing) << QStringLiteral("сообщение");
        show_text(message_, message);
    });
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
}
