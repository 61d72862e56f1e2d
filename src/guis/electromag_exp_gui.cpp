#include "guis/electromag_exp_gui.h"

#include "devices/electromag_exp_device.h"
#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_outputs_block.h"
#include "guis/electromag_readings_block.h"
#include "guis/guarded_call.h"
#include "guis/log_pane.h"
#include "guis/picture_label.h"
#include "guis/read_sequence.h"
#include "guis/read_tally.h"
#include "guis/write_report.h"
#include "reports/report_file.h"
#include "reports/report_values.h"
#include "utils/number_text.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString dash = QStringLiteral("—");

// Shows a text in an identity entry from its start, as the entry is narrower
// than the longest texts.
void show_text(QLineEdit *entry, const QString &text)
{
    entry->setText(text);
    entry->setCursorPosition(0);
}

// The identity grid: label, entry, read button, write button, picture; the
// gaps between them are columns of their own.
enum IdentityColumn { LabelColumn = 0, EntryColumn = 2, ReadColumn = 4, WriteColumn = 6, PictureColumn = 8 };
constexpr int identity_rows = 6;
constexpr int identity_entry_chars = 18;

} // namespace

ElectromagExpReaderFrame::ElectromagExpReaderFrame(QWidget *parent, std::shared_ptr<ElectromagExpDevice> device_)
    : ReaderFrame(parent), ask_save_path(report_save_dialog(this)), device(std::move(device_)),
      log_(new LogPane(this)), identity_(new QGroupBox(QStringLiteral("Информация о приборе"), this)),
      model_(new QLabel(QStringLiteral("Модель: —"))), tag_(new QLineEdit(dash)), descriptor_(new QLineEdit(dash)),
      long_tag_(new QLineEdit(dash)), message_(new QLineEdit(dash)), sensor_coeff_(new QLineEdit(dash)),
      picture_(new PictureLabel),
      readings_(new ElectromagReadingsBlock(*device, log_, {HeaderButtons::RightEnd, 0, 0}, this)),
      outputs_(new ElectromagOutputsBlock(*device, log_, {HeaderButtons::RightEnd, 5, 0}, this)),
      extra_(new ElectromagExtraBlock(*device, log_, {HeaderButtons::RightEnd, 5, 0}, this))
{
    build_identity_block();
    log_->set_minimum_size_in_chars(6, 0);

    stack_blocks({identity_, readings_, outputs_, extra_}, log_);
}

ElectromagExpReaderFrame::~ElectromagExpReaderFrame() = default;

void ElectromagExpReaderFrame::build_identity_block()
{
    // The caption is bold; what the box holds keeps the normal font.
    QFont caption(QStringLiteral("Segoe UI"), 10);
    caption.setBold(true);
    QFont normal = font();
    normal.setFamily(normal.family());
    normal.setPointSizeF(normal.pointSizeF());
    normal.setBold(false);
    identity_->setFont(caption);
    auto *content = new QWidget(identity_);
    content->setFont(normal);

    auto *box = new QVBoxLayout(identity_);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);

    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(10, 4, 10, 8);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(LabelColumn + 1, 6);
    grid->setColumnMinimumWidth(EntryColumn + 1, 8);
    grid->setColumnMinimumWidth(ReadColumn + 1, 6);
    grid->setColumnMinimumWidth(WriteColumn + 1, 20);
    grid->setColumnStretch(PictureColumn, 1);

    grid->addWidget(model_, 0, LabelColumn, 1, ReadColumn + 1);

    struct Row {
        QString label;
        QLineEdit *entry;
        bool (ElectromagExpReaderFrame::*read)();   // nullptr: read and written with the row above
        void (ElectromagExpReaderFrame::*write)();
    };
    const Row rows[] = {
        {QStringLiteral("Тег (позиция):"), tag_, &ElectromagExpReaderFrame::read_tag_serial,
         &ElectromagExpReaderFrame::write_tag_serial},
        {QStringLiteral("Дескриптор (зав№):"), descriptor_, nullptr, nullptr},
        {QStringLiteral("Длинная метка:"), long_tag_, &ElectromagExpReaderFrame::read_long_tag,
         &ElectromagExpReaderFrame::write_long_tag},
        {QStringLiteral("Сообщение:"), message_, &ElectromagExpReaderFrame::read_message,
         &ElectromagExpReaderFrame::write_message},
        {QStringLiteral("К-фактор:"), sensor_coeff_, &ElectromagExpReaderFrame::read_sensor_coeff,
         &ElectromagExpReaderFrame::write_sensor_coeff},
    };
    int row_index = 1;
    for (const Row &row : rows) {
        auto *label = new QLabel(row.label);
        label->setBuddy(row.entry);
        set_width_in_chars(row.entry, identity_entry_chars);
        grid->addWidget(label, row_index, LabelColumn);
        grid->addWidget(row.entry, row_index, EntryColumn);
        const QString field = QString(row.label).remove(QLatin1Char(':'));
        if (row.read) {
            auto *read = new QPushButton(QStringLiteral("📥 Прочитать"));
            auto *write = new QPushButton(QStringLiteral("💾 Записать"));
            read->setAccessibleName(QStringLiteral("Прочитать: %1").arg(field));
            write->setAccessibleName(QStringLiteral("Записать: %1").arg(field));
            connect(read, &QPushButton::clicked, this, row.read);
            connect(write, &QPushButton::clicked, this, row.write);
            grid->addWidget(read, row_index, ReadColumn);
            grid->addWidget(write, row_index, WriteColumn);
        }
        ++row_index;
    }
    grid->addWidget(picture_, 0, PictureColumn, identity_rows, 1, Qt::AlignRight | Qt::AlignVCenter);
}

void ElectromagExpReaderFrame::read_all()
{
    start_read_sequence(this, log_,
                        {{QStringLiteral("Информация о приборе"), [this] { read_device_info(); }},
                         {QStringLiteral("Показания прибора"), [this] { read_current_values(); }},
                         {QStringLiteral("Выходные сигналы"), [this] { read_main_outputs(); }},
                         {QStringLiteral("Дополнительные параметры"), [this] { read_extra_params(); }}});
}

void ElectromagExpReaderFrame::read_device_info()
{
    BusyCursor busy;
    const DeviceIdentity record =
        known_identity(*device, QStringLiteral("❌ Идентификация (Cmd0)")).value_or(DeviceIdentity{});
    model_->setText(QStringLiteral("Модель: %1").arg(record.model.isEmpty() ? device->model_name() : record.model));
    _load_device_image(record.device_id);
    ReadTally reads;
    reads.count(read_tag_serial());
    reads.count(read_message());
    reads.count(read_long_tag());
    reads.count(read_sensor_coeff());
    reads.close(log_, QStringLiteral("Информация о приборе прочитана"),
                QStringLiteral("Информация о приборе не прочитана"));
}

void ElectromagExpReaderFrame::_load_device_image(const QString &device_id)
{
    picture_->show_device(device_id, PictureLabel::QuietMissingFile,
                          [this](const QString &line) { log_->append_line(line); });
}

bool ElectromagExpReaderFrame::read_field(const QString &raised_line, const QString &not_read_line,
                                          const QString &done_line, const std::function<bool()> &read)
{
    BusyCursor busy;
    bool got = false;
    guarded_call(log_, raised_line, [&] {
        got = read();
        log_->append_line(got ? done_line : not_read_line);
    });
    return got;
}

void ElectromagExpReaderFrame::write_text_field(const TextWrite &write)
{
    BusyCursor busy;
    const QString text = write.entry->text().trimmed();
    if (text.isEmpty()) {
        log_->append_line(write.empty_line);
        return;
    }
    if (refuse_unwritable_text(log_, write.not_written_line, text, write.charset))
        return;
    guarded_call(log_, write.raised_line,
                 [&] { report_write(log_, judge_write(write.send(text)), write.done_line, write.failed_line); });
}

bool ElectromagExpReaderFrame::read_tag_serial()
{
    return read_field(QStringLiteral("❌ Ошибка чтения тега/серийного номера"),
               QStringLiteral("❌ Не удалось прочитать тег и серийный номер"),
               QStringLiteral("✅ Тег и серийный номер прочитаны"), [this] {
                   const auto record = device->read_tag();
                   if (record) {
                       show_text(tag_, record->tag);
                       show_text(descriptor_, record->descriptor);
                   }
                   return record.has_value();
               });
}

void ElectromagExpReaderFrame::write_tag_serial()
{
    BusyCursor busy;
    QString tag = tag_->text().trimmed();
    QString descriptor = descriptor_->text().trimmed();
    if ((tag.isEmpty() || tag == dash) && (descriptor.isEmpty() || descriptor == dash)) {
        log_->append_line(QStringLiteral("⚠️ Тег и серийный номер пустые — записывать нечего"));
        return;
    }
    if ((tag != dash && refuse_unwritable_text(log_, QStringLiteral("❌ Тег и серийный номер не записаны (тег)"),
                                               tag, TextCharset::PackedAscii))
        || (descriptor != dash
            && refuse_unwritable_text(log_, QStringLiteral("❌ Тег и серийный номер не записаны (серийный номер)"),
                                      descriptor, TextCharset::PackedAscii)))
        return;
    guarded_call(log_, QStringLiteral("❌ Ошибка записи тега/серийного номера"), [&] {
        // Command 18 writes both: a field still showing the dash was never
        // read, so it goes back as the instrument holds it, or nothing is sent.
        if (tag == dash || descriptor == dash) {
            const auto held = device->read_tag();
            if (!held) {
                log_->append_line(QStringLiteral("❌ Тег и серийный номер не записаны: не удалось прочитать то, "
                                                 "что хранит прибор (Cmd13)"));
                return;
            }
            if (tag == dash)
                show_text(tag_, tag = held->tag);
            if (descriptor == dash)
                show_text(descriptor_, descriptor = held->descriptor);
        }
        // Without a date the driver writes the day of the write.
        report_write(log_, judge_write(device->write_tag_serial(tag, descriptor)),
                     QStringLiteral("✅ Тег и серийный номер записаны"),
                     QStringLiteral("❌ Не удалось записать тег и серийный номер"));
    });
}

bool ElectromagExpReaderFrame::read_long_tag()
{
    return read_field(QStringLiteral("❌ Ошибка чтения имени прибора"), QStringLiteral("❌ Не удалось прочитать имя прибора"),
               QStringLiteral("✅ Имя прибора прочитано"), [this] {
                   const auto long_tag = device->read_long_tag();
                   if (long_tag)
                       show_text(long_tag_, *long_tag);
                   return long_tag.has_value();
               });
}

void ElectromagExpReaderFrame::write_long_tag()
{
    write_text_field({long_tag_, QStringLiteral("⚠️ Имя прибора пустое — записывать нечего"),
                      QStringLiteral("❌ Имя прибора не записано"), TextCharset::PrintableAscii,
                      QStringLiteral("❌ Ошибка записи имени прибора"),
                      [this](const QString &text) { return device->write_long_tag(text); },
                      QStringLiteral("✅ Имя прибора записано"), QStringLiteral("❌ Не удалось записать имя прибора")});
}

bool ElectromagExpReaderFrame::read_message()
{
    return read_field(QStringLiteral("❌ Ошибка чтения сообщения"), QStringLiteral("❌ Не удалось прочитать сообщение"),
               QStringLiteral("✅ Сообщение прочитано"), [this] {
                   const auto message = device->read_message();
                   if (message)
                       show_text(message_, *message);
                   return message.has_value();
               });
}

void ElectromagExpReaderFrame::write_message()
{
    write_text_field({message_, QStringLiteral("⚠️ Сообщение пустое — записывать нечего"),
                      QStringLiteral("❌ Сообщение не записано"), TextCharset::PackedAscii,
                      QStringLiteral("❌ Ошибка записи сообщения"),
                      [this](const QString &text) { return device->write_message(text); },
                      QStringLiteral("✅ Сообщение записано"), QStringLiteral("❌ Не удалось записать сообщение")});
}

bool ElectromagExpReaderFrame::read_sensor_coeff()
{
    return read_field(QStringLiteral("❌ Ошибка чтения К-фактора"), QStringLiteral("❌ Не удалось прочитать К-фактор"),
               QStringLiteral("✅ К-фактор прочитан"), [this] {
                   const auto record = device->read_sensor_coeff();
                   if (record)
                       show_text(sensor_coeff_, format_general6(record->value));
                   return record.has_value();
               });
}

void ElectromagExpReaderFrame::write_sensor_coeff()
{
    BusyCursor busy;
    const QString text = sensor_coeff_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty()) {
        log_->append_line(QStringLiteral("⚠️ К-фактор пустой — записывать нечего"));
        return;
    }
    const auto value = parse_number(text);
    if (!value) {
        log_->append_line(QStringLiteral("⚠️ Неверный К-фактор: %1").arg(text));
        return;
    }
    guarded_call(log_, QStringLiteral("❌ Ошибка записи К-фактора"), [&] {
        report_write(log_, judge_write(device->write_sensor_coeff(*value)), QStringLiteral("✅ К-фактор записан"),
                     QStringLiteral("❌ Не удалось записать К-фактор"));
    });
}

void ElectromagExpReaderFrame::read_current_values()
{
    readings_->read_current_values();
}

void ElectromagExpReaderFrame::read_main_outputs()
{
    outputs_->read_main_outputs();
}

void ElectromagExpReaderFrame::write_main_outputs()
{
    outputs_->write_main_outputs();
}

void ElectromagExpReaderFrame::read_extra_params()
{
    extra_->read_extra_params();
}

void ElectromagExpReaderFrame::write_extra_params()
{
    extra_->write_extra_params();
}

ElectromagIdentityTexts ElectromagExpReaderFrame::identity_texts() const
{
    return {model_->text(), tag_->text(), descriptor_->text(), long_tag_->text(), message_->text(),
            sensor_coeff_->text()};
}

void ElectromagExpReaderFrame::_apply_read_all_data(const ElectromagFullData &data)
{
    const ElectromagIdentityTexts identity = filled_identity_texts(identity_texts(), data.device_info);
    show_text(tag_, identity.tag);
    show_text(descriptor_, identity.descriptor);
    show_text(long_tag_, identity.long_tag);
    show_text(message_, identity.message);
    show_text(sensor_coeff_, identity.sensor_coeff);

    const ElectromagFullData::Outputs &outputs = data.outputs;
    if (outputs.unit_code)
        outputs_->show_unit(*outputs.unit_code);
    if (outputs.max_flow)
        outputs_->upper_range_entry()->setText(format_fixed(*outputs.max_flow, 2));
    if (outputs.pulse_price_text && !outputs.pulse_price_text->isEmpty())
        outputs_->pulse_price_box()->set_text(*outputs.pulse_price_text);

    if (!data.current_values.empty())
        readings_->show_values(data.current_values);

    const ElectromagFullData::Extra &extra = data.extra;
    if (extra.damping_time_text)
        extra_->damping_box()->set_text(*extra.damping_time_text);
    if (extra.flow_direction)
        extra_->direction_box()->set_text(
            report::switch_text(extra.flow_direction, QStringLiteral("обратное"), QStringLiteral("прямое")));
    if (extra.low_flow_cutoff)
        extra_->cutoff_entry()->setText(format_fixed(*extra.low_flow_cutoff, 2));
    if (extra.empty_pipe_diag)
        extra_->empty_pipe_box()->set_text(
            report::switch_text(extra.empty_pipe_diag, QStringLiteral("вкл"), QStringLiteral("выкл")));
}

QString ElectromagExpReaderFrame::_format_read_all_text(const ElectromagFullData &data, const QStringList &errors) const
{
    return electromag_report_text(identity_texts(), data, errors);
}

void ElectromagExpReaderFrame::end_full_read(const QString &line)
{
    log_->append_line(line);
    log_->scroll_to_end();
}

void ElectromagExpReaderFrame::read_all_and_save()
{
    const QString failed = QStringLiteral("ошибка чтения данных");
    ElectromagFullRead result;
    try {
        BusyCursor busy;
        result = device->read_all_data();
    } catch (const std::exception &) {
        end_full_read(failed);
        return;
    }
    _apply_read_all_data(result.data);

    const auto path = ask_save_path(report_file_name(QStringLiteral("electromag"), QDateTime::currentDateTime()));
    if (!path || path->isEmpty())
        return;
    ReportSave saved;
    try {
        saved = save_report(*path, _format_read_all_text(result.data, result.errors));
    } catch (const std::exception &e) {
        saved.error = error_text(e);
    }
    if (!saved.saved) {
        end_full_read(QStringLiteral("%1: %2").arg(failed, saved.error));
        return;
    }
    end_full_read(result.errors.isEmpty() ? QStringLiteral("данные прочитаны") : failed);
}
