/*
 * Builds the box of identity fields and moves their values between the entries and the meter. A
 * click takes what it needs from the widgets first, then the device calls run inside a job, and
 * results come back to the widgets through ScreenSink::show. The long tag and the message go
 * through the shared text-field helpers, while the tag with the descriptor and the coefficient
 * have their own code here. Besides the visible texts, the block keeps the meter's date, filled by
 * a tag read, by a tag write or by a full read, because a tag write has to send it along.
 */
#include "guis/electromag_exp_identity_block.h"

#include "devices/electromag_exp_device.h"
#include "devices/journal_context.h"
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
#include "guis/write_report.h"
#include "utils/dash.h"
#include "utils/number_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The identity grid: label, entry, read button, write button, picture; the
// gaps between them are columns of their own.
enum IdentityColumn { LabelColumn = 0, EntryColumn = 2, ReadColumn = 4, WriteColumn = 6, PictureColumn = 8 };
// The model line takes row 0 and the five fields take rows 1 to 5, which makes 6. The picture
// spans this many rows, so a new field row needs a higher count here.
constexpr int identity_rows = 6;
// This sets only how wide the entries look; how much text they accept is set separately with
// setMaxLength.
constexpr int identity_entry_chars = 18;

} // namespace

// The device and the detection record are kept as references, so both must outlive the block. Each
// entry starts with the dash, which write_tag_serial later recognises as a value not yet read.
ElectromagExpIdentityBlock::ElectromagExpIdentityBlock(ElectromagExpDevice &device, LogPane *log,
                                                       const std::optional<DeviceIdentity> &detected, QWidget *parent)
    : QGroupBox(QStringLiteral("Информация о приборе"), parent), device_(device), log_(log), detected_(detected),
      model_(new QLabel(QStringLiteral("Модель: ") + dash())), tag_(new QLineEdit(dash())),
      descriptor_(new QLineEdit(dash())), long_tag_(new QLineEdit(dash())), message_(new QLineEdit(dash())),
      sensor_coeff_(new QLineEdit(dash())), picture_(new PictureLabel)
{
    // The caption is bold; what the box holds keeps the normal font.
    QFont caption(QStringLiteral("Segoe UI"), 10);
    // A font set on the group box passes down to its children, so the normal font is copied before
    // setFont and given to an inner widget that holds the contents.
    caption.setBold(true);
    QFont normal = font();
    // Setting the family and the size to their own values looks idle, but it marks them as
    // explicitly set in the QFont. Without that the inner widget would take them from the caption
    // font of its parent.
    normal.setFamily(normal.family());
    normal.setPointSizeF(normal.pointSizeF());
    normal.setBold(false);
    setFont(caption);
    auto *content = new QWidget(this);
    content->setFont(normal);

    // The outer layout adds no margins, as the inner grid brings its own.
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);

    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(10, 4, 10, 8);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    // Horizontal spacing is zero, so the odd columns 1, 3, 5 and 7 make the gaps, and each gap can
    // have its own width.
    grid->setColumnMinimumWidth(LabelColumn + 1, 6);
    grid->setColumnMinimumWidth(EntryColumn + 1, 8);
    grid->setColumnMinimumWidth(ReadColumn + 1, 6);
    grid->setColumnMinimumWidth(WriteColumn + 1, 20);
    // Spare width goes to the picture column, which leaves the entries and buttons together on the
    // left.
    grid->setColumnStretch(PictureColumn, 1);

    // The model text spans columns 0 to 4 (ReadColumn + 1 = 5 columns), so a long name does not
    // widen the label column alone.
    grid->addWidget(model_, 0, LabelColumn, 1, ReadColumn + 1);

    // One line of the field table. The member pointers let a single loop create and connect the
    // buttons of every field.
    struct Row {
        QString label;
        QLineEdit *entry;
        void (ElectromagExpIdentityBlock::*read)();   // nullptr: read and written with the row above
        void (ElectromagExpIdentityBlock::*write)();
    };
    // Table order is screen order. The descriptor stands right after the tag because one read and
    // one write handle both, and its null pointers leave it without buttons.
    const Row rows[] = {
        {QStringLiteral("Тег (позиция):"), tag_, &ElectromagExpIdentityBlock::read_tag_serial,
         &ElectromagExpIdentityBlock::write_tag_serial},
        {QStringLiteral("Дескриптор (зав№):"), descriptor_, nullptr, nullptr},
        {QStringLiteral("Длинная метка:"), long_tag_, &ElectromagExpIdentityBlock::read_long_tag,
         &ElectromagExpIdentityBlock::write_long_tag},
        {QStringLiteral("Сообщение:"), message_, &ElectromagExpIdentityBlock::read_message,
         &ElectromagExpIdentityBlock::write_message},
        {QStringLiteral("К-фактор:"), sensor_coeff_, &ElectromagExpIdentityBlock::read_sensor_coeff,
         &ElectromagExpIdentityBlock::write_sensor_coeff},
    };
    // The limits also cut text that code puts into an entry, not only what is typed. The long tag
    // and the message share one limit.
    tag_->setMaxLength(tag_length);
    descriptor_->setMaxLength(descriptor_length);
    long_tag_->setMaxLength(message_length);
    message_->setMaxLength(message_length);
    // Row 0 already holds the model, so the fields start at 1.
    int row_index = 1;
    for (const Row &row : rows) {
        auto *label = new QLabel(row.label);
        label->setBuddy(row.entry);
        set_width_in_chars(row.entry, identity_entry_chars);
        grid->addWidget(label, row_index, LabelColumn);
        grid->addWidget(row.entry, row_index, EntryColumn);
        // The button captions repeat in each row, so the accessible names carry the field name to
        // tell them apart: "Тег (позиция):" loses its colon and gives "Прочитать: Тег (позиция)".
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
        // The row advances even without buttons; otherwise the long tag would land on the
        // descriptor's row.
        ++row_index;
    }
    grid->addWidget(picture_, 0, PictureColumn, identity_rows, 1, Qt::AlignRight | Qt::AlignVCenter);
}

// Touches the picture and the log pane directly, which is why read_device_info calls it from
// inside log.show and not straight from its job.
void ElectromagExpIdentityBlock::_load_device_image(const QString &device_id)
{
    picture_->show_device(device_id, PictureLabel::QuietMissingFile,
                          [this](const QString &line) { log_->append_line(line); });
}

// Describes the long tag for start_text_read, start_text_write and read_text_field. The lambdas
// capture the device and not the block. The log lines are matched by position, so their order must
// stay as in message_field; the sixth, about the change to upper case, is empty here.
TextField ElectromagExpIdentityBlock::long_tag_field()
{
    return TextField{long_tag_, QString(), TextCharset::PrintableAscii, false,
                     [&device = device_] { return device.read_long_tag(); },
                     [&device = device_](const QString &text) { return device.write_long_tag(text); },
                     JournalLabel::LongTag,
                     {QStringLiteral("❌ Ошибка чтения имени прибора"),
                      QStringLiteral("❌ Не удалось прочитать имя прибора"),
                      QStringLiteral("✅ Имя прибора прочитано"),
                      QStringLiteral("⚠️ Имя прибора пустое — записывать нечего"),
                      QStringLiteral("❌ Имя прибора не записано"),
                      QString(),
                      QStringLiteral("❌ Ошибка записи имени прибора"),
                      QStringLiteral("✅ Имя прибора записано"),
                      QStringLiteral("❌ Не удалось записать имя прибора")}, &device_};
}

// The counterpart of long_tag_field for the message. Packed ASCII has no lower-case letters, so
// this field has a sixth line that tells the user which upper-case text was used, with the text in
// place of %1.
TextField ElectromagExpIdentityBlock::message_field()
{
    return TextField{message_, QString(), TextCharset::PackedAscii, false,
                     [&device = device_] { return device.read_message(); },
                     [&device = device_](const QString &text) { return device.write_message(text); },
                     JournalLabel::Message,
                     {QStringLiteral("❌ Ошибка чтения сообщения"),
                      QStringLiteral("❌ Не удалось прочитать сообщение"),
                      QStringLiteral("✅ Сообщение прочитано"),
                      QStringLiteral("⚠️ Сообщение пустое — записывать нечего"),
                      QStringLiteral("❌ Сообщение не записано"),
                      QStringLiteral("ℹ️ Сообщение переведено в верхний регистр: «%1»"),
                      QStringLiteral("❌ Ошибка записи сообщения"),
                      QStringLiteral("✅ Сообщение записано"),
                      QStringLiteral("❌ Не удалось записать сообщение")}, &device_};
}

// Shared by the single read and by read_device_info, which counts the returned bool. An exception
// and an empty record both give false, each with its own log line.
bool ElectromagExpIdentityBlock::read_tag_serial_in(ElectromagExpIdentityBlock *block, ElectromagExpDevice &device,
                                                    const ScreenSink &log)
{
    // Declared outside the guarded lambda so that the result is still there once guarded_call
    // returns.
    std::optional<TagRecord> record;
    if (!guarded_call(log, QStringLiteral("❌ Ошибка чтения тега/серийного номера"),
                      [&] { record = device.read_tag(); }))
        return false;
    if (!record) {
        log.say(QStringLiteral("❌ Не удалось прочитать тег и серийный номер"));
        return false;
    }
    // The record is captured by value, so showing it does not depend on this function's locals.
    // The date is stored together with the two texts, which keeps held_date_ in step with the
    // entries.
    log.show([block, record = *record] {
        show_read_in_entry(block->tag_, record.tag);
        show_read_in_entry(block->descriptor_, record.descriptor);
        block->held_date_ = record.date;
    });
    log.say(QStringLiteral("✅ Тег и серийный номер прочитаны"));
    return true;
}

// Works like read_tag_serial_in but needs only the entry, since the block stores nothing else for
// the coefficient.
bool ElectromagExpIdentityBlock::read_sensor_coeff_in(QLineEdit *entry, ElectromagExpDevice &device,
                                                      const ScreenSink &log)
{
    std::optional<FloatSlot> record;
    if (!guarded_call(log, QStringLiteral("❌ Ошибка чтения К-фактора"), [&] { record = device.read_sensor_coeff(); }))
        return false;
    if (!record) {
        log.say(QStringLiteral("❌ Не удалось прочитать К-фактор"));
        return false;
    }
    // The entry gets the number itself and not just a text, which lets write_sensor_coeff later
    // send back the exact value behind the shown digits.
    log.show([entry, value = record->value] { show_held_number(entry, value, NumberShape::General6); });
    log.say(QStringLiteral("✅ К-фактор прочитан"));
    return true;
}

// Runs the shared read as a job of its own. The bool is dropped, as a single read has no tally and
// has already logged its outcome.
void ElectromagExpIdentityBlock::read_tag_serial()
{
    const ScreenSink log(log_, this);
    start_job(this, device_, [block = this, &device = device_, log] { read_tag_serial_in(block, device, log); });
}

// Writes both texts and the date in one command. Texts that were never read are first completed
// from the meter, then the write is sent, and the entries are marked as read only if it succeeded.
void ElectromagExpIdentityBlock::write_tag_serial()
{
    const TagPairLines lines{QStringLiteral("⚠️ Тег и серийный номер пустые — записывать нечего"),
                             QStringLiteral("❌ Тег и серийный номер не записаны (тег)"),
                             QStringLiteral("❌ Тег и серийный номер не записаны (серийный номер)"),
                             QStringLiteral("❌ Тег и серийный номер не записаны: не удалось прочитать то, "
                                            "что хранит прибор (Cmd13)")};
    // An empty result ends the write here, before a job is started.
    const auto texts = tag_pair_to_write(log_, tag_, descriptor_, lines);
    if (!texts)
        return;
    const ScreenSink log(log_, this);
    // The texts, the pair last read and the date are copied at the click, so later edits in the
    // entries do not reach this write. The lambda is mutable because complete_tag_block updates
    // its copies of the tag, the descriptor and the date.
    start_job(this, device_,
              [block = this, &device = device_, log, lines, tag = texts->first, descriptor = texts->second,
               held = held_tag_pair(tag_, descriptor_), held_date = held_date_]() mutable {
        guarded_call(log, QStringLiteral("❌ Ошибка записи тега/серийного номера"), [&] {
            // Must be noted before complete_tag_block, which may replace a dash with the meter's
            // text. With the tag "—" and the descriptor "12345", only tag_unread is true, so only
            // the tag entry is refreshed below.
            const bool tag_unread = tag == dash();
            const bool descriptor_unread = descriptor == dash();
            // Command 18 carries the date too: it goes back as the meter holds it.
            const std::optional<DayMonthYear> date = complete_tag_block(
                log, tag, descriptor, lines, held_date, [&device] { return device.read_tag(); },
                QStringLiteral("❌ Тег и серийный номер не записаны: прибор не дал своей даты (Cmd13)"));
            // Stored before the check for a missing date, so the block keeps whatever date
            // complete_tag_block left, even when the write stops here.
            log.show([block, held_date] { block->held_date_ = held_date; });
            if (!date)
                return;
            // What goes back as the instrument holds it shows as such.
            log.show([block, tag, descriptor, tag_unread, descriptor_unread] {
                if (tag_unread)
                    show_in_entry(block->tag_, tag);
                if (descriptor_unread)
                    show_in_entry(block->descriptor_, descriptor);
            });
            // The note has to exist while the write below runs, so it is a named local that lives
            // to the end of the lambda. It pairs the texts held before with the ones being sent.
            const JournalNoteScope noted(device.journal_note, tag_pair_note(held, tag, descriptor));
            // On failure the entries keep their earlier record of what was read, so the user's
            // text still counts as a change.
            if (report_write(log, judge_write(device.write_tag_serial(tag, descriptor, *date), device),
                             QStringLiteral("✅ Тег и серийный номер записаны"),
                             QStringLiteral("❌ Не удалось записать тег и серийный номер")))
                log.show([block, tag, descriptor] {
                    remember_read(block->tag_, tag);
                    remember_read(block->descriptor_, descriptor);
                });
        });
    });
}

// The field description is built anew for each call, and the helper does the read and its log
// lines.
void ElectromagExpIdentityBlock::read_long_tag()
{
    start_text_read(this, log_, long_tag_field());
}

void ElectromagExpIdentityBlock::write_long_tag()
{
    start_text_write(this, log_, long_tag_field());
}

void ElectromagExpIdentityBlock::read_message()
{
    start_text_read(this, log_, message_field());
}

void ElectromagExpIdentityBlock::write_message()
{
    start_text_write(this, log_, message_field());
}

void ElectromagExpIdentityBlock::read_sensor_coeff()
{
    const ScreenSink log(log_, this);
    start_job(this, device_,
              [entry = sensor_coeff_, &device = device_, log] { read_sensor_coeff_in(entry, device, log); });
}

// Checks the text before any job starts: an empty entry or one that yields no number ends with a
// warning and no traffic to the meter.
void ElectromagExpIdentityBlock::write_sensor_coeff()
{
    const QString text = sensor_coeff_->text().trimmed();
    if (text.isEmpty()) {
        log_->append_line(QStringLiteral("⚠️ К-фактор пустой — записывать нечего"));
        return;
    }
    // The meter's own value goes back exactly while the entry shows it.
    const std::optional<double> held = unchanged_number(sensor_coeff_);
    // The held value comes first because the shown text may be a shortened form of it. Parsing
    // that text would send the shortened number and change the coefficient although nobody edited
    // it.
    const auto value = held ? held : parse_number(text);
    if (!value) {
        log_->append_line(QStringLiteral("⚠️ Неверный К-фактор: %1").arg(text));
        return;
    }
    const ScreenSink log(log_, this);
    // The last read text is taken now, for the journal's old value, since a successful write
    // replaces what the entry holds.
    start_job(this, device_,
              [entry = sensor_coeff_, &device = device_, log, value = *value, was = last_read(sensor_coeff_)] {
        guarded_call(log, QStringLiteral("❌ Ошибка записи К-фактора"), [&] {
            // The journal text uses the same number shape as the entry, so the note matches what
            // the user sees.
            const QString written = held_number_text(value, NumberShape::General6);
            const JournalNoteScope noted(device.journal_note, write_note(JournalLabel::KFactor, was, written));
            if (report_write(log, judge_write(device.write_sensor_coeff(value), device),
                             QStringLiteral("✅ К-фактор записан"), QStringLiteral("❌ Не удалось записать К-фактор")))
                log.show([entry, value] { show_held_number(entry, value, NumberShape::General6); });
        });
    });
}

// Runs all the reads in one job, so they follow one another without a separate start for each. The
// detection record is copied at the click, and the text fields are built before the job begins.
void ElectromagExpIdentityBlock::read_device_info()
{
    const ScreenSink log(log_, this);
    start_job(this, device_,
              [block = this, &device = device_, detected = detected_, log, long_tag = long_tag_field(),
               message = message_field(), coefficient = sensor_coeff_] {
        // If no identity is available, an empty record stands in for it and the field reads below
        // still run.
        const DeviceIdentity record =
            known_identity(detected, device, log, QStringLiteral("❌ Идентификация (Cmd0)")).value_or(DeviceIdentity{});
        // An empty model in the record falls back to the device's own model name, so the label
        // still gets a name from the device object.
        log.show([block, model = record.model.isEmpty() ? device.model_name() : record.model, id = record.device_id] {
            block->model_->setText(QStringLiteral("Модель: %1").arg(model));
            block->_load_device_image(id);
        });
        // Counts four reads, with the tag and the descriptor as one; the identification above is
        // not counted. A failed read does not stop the next ones.
        ReadTally reads;
        reads.count(read_tag_serial_in(block, device, log));
        reads.count(read_text_field(log, message));
        reads.count(read_text_field(log, long_tag));
        reads.count(read_sensor_coeff_in(coefficient, device, log));
        reads.close(log, QStringLiteral("Информация о приборе прочитана"),
                    QStringLiteral("Информация о приборе не прочитана"));
    });
}

// Returns what is on screen, including edits not yet written and dashes. The model text keeps its
// "Модель: " prefix. The order of the values must match the fields of ElectromagIdentityTexts.
ElectromagIdentityTexts ElectromagExpIdentityBlock::identity_texts() const
{
    return {model_->text(), tag_->text(), descriptor_->text(), long_tag_->text(), message_->text(),
            sensor_coeff_->text()};
}

void ElectromagExpIdentityBlock::show_full_read(const ElectromagFullData::DeviceInfo &device_info)
{
    // Each entry shows what this read gave ("—" for what it did not), never
    // a value of an earlier read. The model is not read again.
    const ElectromagIdentityTexts identity = electromag_identity_texts(device_info, QString());
    // These values are entered as read, just as after a single read, so the write methods can use
    // them as the old values.
    show_read_in_entry(tag_, identity.tag);
    show_read_in_entry(descriptor_, identity.descriptor);
    show_read_in_entry(long_tag_, identity.long_tag);
    show_read_in_entry(message_, identity.message);
    // Taken from the number in the record and not from the prepared text, to keep its full
    // precision for a later write.
    show_held_number(sensor_coeff_, device_info.sensor_coeff, NumberShape::General6);
    // The date goes with the tag texts just shown, because write_tag_serial hands it on when it
    // completes the command.
    held_date_ = device_info.date;
}
