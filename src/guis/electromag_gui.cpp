#include "guis/electromag_gui.h"

#include "devices/electromag_device.h"
#include "devices/write_outcome.h"
#include "guis/block_frame.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/electromag_extra_block.h"
#include "guis/guarded_call.h"
#include "guis/electromag_outputs_block.h"
#include "guis/electromag_readings_block.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/read_sequence.h"
#include "guis/read_tally.h"
#include "guis/write_report.h"
#include "guis/text_refusal.h"
#include "utils/number_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString dash = QStringLiteral("—");

QString or_dash(const QString &text)
{
    return text.isEmpty() ? dash : text;
}

} // namespace

ElectromagReaderFrame::ElectromagReaderFrame(QWidget *parent, std::shared_ptr<ElectromagDevice> device_)
    : ReaderFrame(parent), device(std::move(device_)), log_(new LogPane(this)),
      identity_(new BlockFrame(QStringLiteral("Информация о приборе"), {HeaderButtons::AfterTitle, 40, 8}, this)),
      model_(new QLabel(QStringLiteral("Модель: —"), this)), tag_(new QLineEdit(dash, this)),
      coefficient_(new QLabel(QStringLiteral("К-фактор: —"), this)), picture_(new PictureLabel(this)),
      readings_(new ElectromagReadingsBlock(device, log_, {HeaderButtons::AfterTitle, 66, 8}, this)),
      outputs_(new ElectromagOutputsBlock(*device, log_, {HeaderButtons::AfterTitle, 66, 8}, this)),
      extra_(new ElectromagExtraBlock(*device, log_, {HeaderButtons::AfterTitle, 8, 8}, this))
{
    BlockFrame *identity = identity_;
    connect(identity->add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ElectromagReaderFrame::read_device_info);
    connect(identity->add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            &ElectromagReaderFrame::write_tag);
    set_width_in_chars(tag_, 15);
    QGridLayout *grid = identity->grid();
    grid->addWidget(model_, 0, 0, 1, 2);
    identity->add_row(QStringLiteral("Тег (позиция):"), tag_);
    grid->addWidget(coefficient_, 2, 0, 1, 2);
    grid->addWidget(picture_, 0, 2, 3, 1, Qt::AlignCenter);
    grid->setColumnStretch(2, 1);

    log_->set_minimum_size_in_chars(6, 50);

    stack_blocks({identity, readings_, outputs_, extra_}, log_);
}

ElectromagReaderFrame::~ElectromagReaderFrame() = default;

void ElectromagReaderFrame::read_all()
{
    start_read_sequence(this, log_,
                        {{QStringLiteral("Информация о приборе"), [this] { read_device_info(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { read_main_outputs(); }},
                         {QStringLiteral("Дополнительные параметры"), [this] { read_extra_params(); }}});
}

void ElectromagReaderFrame::read_device_info()
{
    BusyCursor busy;
    const auto identity = known_identity(*device, QStringLiteral("❌ Ошибка чтения информации о приборе (Cmd0)"));

    ReadTally reads;
    QString coefficient = dash;
    bool coefficient_read = false;
    guarded_call(log_, QStringLiteral("⚠️ К-фактор: ошибка чтения"), [&] {
        const auto record = device->read_sensor_coeff();
        if (record)
            coefficient = format_general6(record->value);
        else
            log_->append_line(QStringLiteral("❌ Не удалось прочитать К-фактор"));
        coefficient_read = record.has_value();
    });
    reads.count(coefficient_read);

    QString tag = dash;
    bool tag_read = false;
    guarded_call(log_, QStringLiteral("⚠️ Тег: ошибка чтения"), [&] {
        const auto record = device->read_tag();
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

    const QString model = identity && !identity->model.isEmpty() ? identity->model : device->model_name();
    update_device_info({model, identity ? identity->device_id : QString(), coefficient, tag});
    reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void ElectromagReaderFrame::update_device_info(const ShownIdentity &info)
{
    model_->setText(QStringLiteral("Модель: %1").arg(or_dash(info.model)));
    tag_->setText(or_dash(info.tag));
    coefficient_->setText(QStringLiteral("К-фактор: %1").arg(or_dash(info.sensor_coeff)));
    picture_->show_device(info.device_id, PictureLabel::ReportMissingFile,
                          [this](const QString &line) { log_->append_line(line); });
}

bool ElectromagReaderFrame::remember_tag_block()
{
    const auto record = device->read_tag();
    if (!record)
        return false;
    tag_block_known_ = true;
    _last_descriptor = record->descriptor.trimmed();
    _last_date = record->date;
    return true;
}

void ElectromagReaderFrame::write_tag()
{
    BusyCursor busy;
    const QString new_tag = tag_->text().trimmed();
    if (new_tag.isEmpty()) {
        log_->append_line(QStringLiteral("⚠️ Тег пустой — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log_, QStringLiteral("❌ Тег не записан"), new_tag, TextCharset::PackedAscii))
        return;
    guarded_call(log_, QStringLiteral("❌ Ошибка записи тега"), [&] {
        // Command 18 also writes the descriptor and the date: without them
        // from an earlier read, they are read now, or nothing is written.
        if (!tag_block_known_ && !remember_tag_block()) {
            log_->append_line(QStringLiteral("❌ Тег не записан: не удалось прочитать дескриптор и дату прибора"));
            return;
        }
        report_write(log_, judge_write(device->write_tag_serial(new_tag, _last_descriptor, _last_date)),
                     QStringLiteral("✅ Тег записан: %1").arg(new_tag), QStringLiteral("❌ Не удалось записать тег"));
    });
}

void ElectromagReaderFrame::read_current_values()
{
    readings_->read_current_values();
}

void ElectromagReaderFrame::read_main_outputs()
{
    outputs_->read_main_outputs();
}

void ElectromagReaderFrame::write_main_outputs()
{
    outputs_->write_main_outputs();
}

void ElectromagReaderFrame::read_extra_params()
{
    extra_->read_extra_params();
}

void ElectromagReaderFrame::write_extra_params()
{
    extra_->write_extra_params();
}
