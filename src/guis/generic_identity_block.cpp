/*
 * Shows a generic device's identity and, at the service level, writes back what the user changed.
 * Reads and writes run as jobs on the meter's port: the texts to send are taken from the entries
 * beforehand, and a job changes the widgets only through ScreenSink::show. A write ends with a
 * fresh read in the same job, so the entries and their remembered values follow the device again.
 * held_date_ travels beside the entries because writing the tag also sends the date.
 */
#include "guis/generic_identity_block.h"

#include "devices/device_map.h"
#include "devices/generic_device.h"
#include "devices/journal_context.h"
#include "devices/write_outcome.h"
#include "guis/char_width.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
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
    // The level decides both the write button and the read-only state of the entries, so at the
    // user level nothing can be typed and write_identity has no button.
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
    // The long tag has the same length limit as the message.
    long_tag_->setMaxLength(message_length);
    add_row(QStringLiteral("Тег:"), tag_);
    add_row(QStringLiteral("Дескриптор:"), descriptor_);
    add_row(QStringLiteral("Дата:"), date_);
    add_row(QStringLiteral("Сообщение:"), message_);
    add_row(QStringLiteral("Длинная метка:"), long_tag_);
    grid()->setColumnStretch(2, 1);
    // Fills the codes line at once from the detected identity, before anything is read from the
    // port.
    show_codes();
}

void GenericIdentityBlock::show_codes()
{
    if (!detected_) {
        codes_->setText(QStringLiteral("Прибор HART"));
        return;
    }
    const DeviceIdentity &id = *detected_;
    // The two texts go in with one arg call, which fills %1 and %2 in a single pass. Each later
    // arg fills the lowest number left, so the order device, program, hardware must match %3, %4,
    // %5.
    codes_->setText(QStringLiteral("Прибор HART: %1; ID прибора %2; версия прибора %3, программы %4, аппаратуры %5")
                        .arg(hart_device_codes(id), device_id_text(id.serial_number))
                        .arg(id.device_rev)
                        .arg(id.fw_version)
                        .arg(id.hw_version));
}

void GenericIdentityBlock::read_device_info()
{
    const ScreenSink log(log_, this);
    start_job(this, device_, [block = this, &device = device_, log] { read_identity_in(block, device, log); });
}

// Runs inside a job, both for the read button and at the end of a write. Each reading has its own
// guard, so a raise in one is logged and the next still goes out. A value the device did not give
// is listed as missing; one whose read raised is in neither list and has only its error line.
void GenericIdentityBlock::read_identity_in(GenericIdentityBlock *block, GenericDevice &device, const ScreenSink &log)
{
    // What a read that raises does not give is not shown from an earlier one.
    log.show([block] {
        // Clearing goes through show_text, so the dash also becomes the remembered value: text
        // typed but not written is dropped, and an entry left at the dash does not count as
        // changed.
        block->show_codes();
        for (QLineEdit *entry : {block->tag_, block->descriptor_, block->date_, block->message_, block->long_tag_})
            show_text(entry, std::nullopt);
    });
    QStringList read;
    QStringList missing;
    guarded_call(log, QStringLiteral("❌ Ошибка чтения тега"), [&] {
        const std::optional<TagRecord> record = device.read_tag();
        (record ? read : missing) << QStringLiteral("тег, дескриптор и дата");
        // The date is optional within a record: a tag can be shown beside a dash for the date.
        // held_date_ is set in the same step as the entry, so the next tag write starts from the
        // date on the screen.
        log.show([block, record] {
            block->held_date_ = record ? record->date : std::nullopt;
            show_text(block->tag_, record ? std::optional<QString>(record->tag) : std::nullopt);
            show_text(block->descriptor_, record ? std::optional<QString>(record->descriptor) : std::nullopt);
            show_text(block->date_,
                      record && record->date ? std::optional<QString>(date_text(*record->date)) : std::nullopt);
        });
    });
    guarded_call(log, QStringLiteral("❌ Ошибка чтения сообщения"), [&] {
        const std::optional<QString> message = device.read_message();
        (message ? read : missing) << QStringLiteral("сообщение");
        log.show([entry = block->message_, message] { show_text(entry, message); });
    });
    // A device without a long tag is not asked for it, and the long tag then appears in neither
    // list.
    if (device.has_long_tag())
        guarded_call(log, QStringLiteral("❌ Ошибка чтения длинной метки"), [&] {
            const std::optional<QString> long_tag = device.read_long_tag();
            (long_tag ? read : missing) << QStringLiteral("длинная метка");
            log.show([entry = block->long_tag_, long_tag] { show_text(entry, long_tag); });
        });
    // Both lines can appear for one read. If the tag record comes and the message does not, the
    // first names «тег, дескриптор и дата» and the second «сообщение».
    if (!read.isEmpty())
        log.say(QStringLiteral("✅ Прочитаны: %1").arg(read.join(QStringLiteral(", "))));
    if (!missing.isEmpty())
        log.say(QStringLiteral("⚠️ Прибор не дал: %1").arg(missing.join(QStringLiteral(", "))));
}

// Fills the same entries as read_identity_in, but from data already read and directly, since it is
// called on the GUI thread. held_date_ has to be set here too, or a later tag write would start
// from the date of an earlier read.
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

// Binds the entry to its driver calls and log lines. The calls capture the device and not the
// block, so they can run in a job. The lines are matched by position, so their order must stay.
// Packed ASCII has no lower-case letters, hence the line about upper case.
TextField GenericIdentityBlock::message_field()
{
    return TextField{message_, dash(), TextCharset::PackedAscii, false,
                     [&device = device_] { return device.read_message(); },
                     [&device = device_](const QString &text) { return device.write_message(text); },
                     JournalLabel::Message,
                     {QStringLiteral("❌ Ошибка чтения сообщения"), QStringLiteral("⚠️ Прибор не дал: сообщение"),
                      QStringLiteral("✅ Сообщение прочитано"),
                      QStringLiteral("⚠️ Сообщение пустое — записывать нечего"),
                      QStringLiteral("❌ Сообщение не записано"),
                      QStringLiteral("ℹ️ Сообщение переведено в верхний регистр: «%1»"),
                      QStringLiteral("❌ Ошибка записи сообщения"), QStringLiteral("✅ Сообщение записано: «%1»"),
                      QStringLiteral("❌ Сообщение не записано")},
                     &device_};
}

// Building the field sends nothing, so write_identity may make it also for a device without a long
// tag and decide afterwards whether to use it.
TextField GenericIdentityBlock::long_tag_field()
{
    return TextField{long_tag_, dash(), TextCharset::PrintableAscii, false,
                     [&device = device_] { return device.read_long_tag(); },
                     [&device = device_](const QString &text) { return device.write_long_tag(text); },
                     JournalLabel::LongTag,
                     {QStringLiteral("❌ Ошибка чтения длинной метки"),
                      QStringLiteral("⚠️ Прибор не дал: длинная метка"), QStringLiteral("✅ Длинная метка прочитана"),
                      QStringLiteral("⚠️ Длинная метка пустая — записывать нечего"),
                      QStringLiteral("❌ Длинная метка не записана"), QString(),
                      QStringLiteral("❌ Ошибка записи длинной метки"),
                      QStringLiteral("✅ Длинная метка записана: «%1»"), QStringLiteral("❌ Длинная метка не записана")},
                     &device_};
}

// Sends only what differs from the values last read. The texts are checked and copied on the GUI
// thread; the job then writes the pair, the message and the long tag in that order and reads
// everything again.
void GenericIdentityBlock::write_identity()
{
    // Tag and descriptor share one command, so a change in either sends both: with only the
    // descriptor edited, the tag goes out again as well.
    const bool pair_changed = changed_by_user(tag_) || changed_by_user(descriptor_);
    const bool message_changed = changed_by_user(message_);
    const bool long_tag_changed = changed_by_user(long_tag_);
    if (!pair_changed && !message_changed && !long_tag_changed) {
        log_->append_line(QStringLiteral("ℹ️ Изменений нет — записывать нечего"));
        return;
    }
    // What goes out is taken from the entries before the job; a text refused
    // is said at once.
    const std::optional<PairToWrite> pair = pair_changed ? tag_and_descriptor_to_write() : std::nullopt;
    // A refused text leaves its optional empty, which the job skips; the other changed fields are
    // still written.
    const TextField message = message_field();
    const std::optional<TextToWrite> message_text =
        message_changed ? text_to_write(log_, message) : std::nullopt;
    // Found out before the job but logged within it, so the line comes in its turn after the pair
    // and the message. The text is not checked in this case, which keeps the log to one reason.
    const bool long_tag_missing = long_tag_changed && !device_.has_long_tag();
    const TextField long_tag = long_tag_field();
    const std::optional<TextToWrite> long_tag_text =
        long_tag_changed && !long_tag_missing ? text_to_write(log_, long_tag) : std::nullopt;
    const ScreenSink log(log_, this);
    start_job(this, device_,
              [block = this, &device = device_, log, pair, message, message_text, long_tag_missing, long_tag,
               long_tag_text] {
        if (pair)
            write_tag_and_descriptor_in(block, device, log, *pair);
        if (message_text)
            write_text_field(log, message, *message_text);
        if (long_tag_missing)
            log.say(QStringLiteral("❌ Длинная метка не записана: у прибора HART %1 её нет (команда 22 — "
                                   "с HART 6)")
                        .arg(device.universal_revision));
        else if (long_tag_text)
            write_text_field(log, long_tag, *long_tag_text);
        log.say(QStringLiteral("↻ Перечитываю «Информация о приборе»…"));
        // Staying in the same job, the read follows the writes directly. It also renews the
        // remembered values, so pressing the button again without edits finds no changes.
        read_identity_in(block, device, log);
    });
}

namespace {

const TagPairLines &generic_tag_pair_lines()
{
    // Built once, on first use, and constant afterwards. Both the GUI thread and the job use these
    // lines, and C++ guarantees that a local static is initialised once even then.
    static const TagPairLines lines{QStringLiteral("⚠️ Тег и дескриптор пустые — записывать нечего"),
                                    QStringLiteral("❌ Тег и дескриптор не записаны (тег)"),
                                    QStringLiteral("❌ Тег и дескриптор не записаны (дескриптор)"),
                                    QStringLiteral("❌ Тег и дескриптор не записаны: прибор не дал того, что хранит")};
    return lines;
}

} // namespace

std::optional<GenericIdentityBlock::PairToWrite> GenericIdentityBlock::tag_and_descriptor_to_write()
{
    const auto texts = tag_pair_to_write(log_, tag_, descriptor_, generic_tag_pair_lines());
    if (!texts)
        return std::nullopt;
    // Besides the new texts, the pair takes along the texts last read, for the journal note, and
    // the held date, so the job need not look at the entries or the block for them.
    return PairToWrite{texts->first, texts->second, held_tag_pair(tag_, descriptor_), held_date_};
}

void GenericIdentityBlock::write_tag_and_descriptor_in(GenericIdentityBlock *block, GenericDevice &device,
                                                       const ScreenSink &log, PairToWrite pair)
{
    guarded_call(log, QStringLiteral("❌ Ошибка записи тега и дескриптора"), [&] {
        // Command 18 carries the date too: it goes back as the device holds it.
        const std::optional<DayMonthYear> date = complete_tag_block(
            log, pair.tag, pair.descriptor, generic_tag_pair_lines(), pair.held_date,
            [&device] { return device.read_tag(); },
            QStringLiteral("❌ Тег и дескриптор не записаны: прибор не дал своей даты"));
        // The held date goes back to the block before the check below, so it is kept even when the
        // write is given up for want of a date.
        log.show([block, held_date = pair.held_date] { block->held_date_ = held_date; });
        if (!date)
            return;
        // The note must be in place before the command goes out and stays until the end of this
        // scope. Coming after the date check, it is not made for a write that never happens.
        const JournalNoteScope noted(device.journal_note, tag_pair_note(pair.held, pair.tag, pair.descriptor));
        // The command is sent while the arguments are evaluated; its outcome is judged next and
        // then picks one of the two lines. Tag and descriptor go into the text with one arg call,
        // so a tag such as «A%2» is shown as typed instead of having its %2 replaced by the
        // descriptor.
        report_write(log, judge_write(device.write_tag_serial(pair.tag, pair.descriptor, *date), device),
                     QStringLiteral("✅ Тег «%1» и дескриптор «%2» записаны").arg(pair.tag, pair.descriptor),
                     QStringLiteral("❌ Тег и дескриптор не записаны"));
    });
}
