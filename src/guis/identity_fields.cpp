#include "guis/identity_fields.h"

#include "devices/base_device.h"
#include "devices/write_outcome.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "guis/write_report.h"
#include "utils/dash.h"

#include <QLineEdit>
#include <memory>

namespace {

// A line without "%1" is returned as it is, since QString::arg() prints a warning when it finds no
// place marker.
QString with_text(const QString &line, const QString &text)
{
    return line.contains(QLatin1String("%1")) ? line.arg(text) : line;
}

QString tag_pair_text(const QString &tag, const QString &descriptor)
{
    return QStringLiteral("«%1», «%2»").arg(tag, descriptor);
}

} // namespace

QString upper_case_visibly(LogPane *log, QLineEdit *entry, const QString &text, const QString &line)
{
    const QString upper = text.toUpper();
    if (upper == text || text == dash())
        return text;
    show_in_entry(entry, upper);
    log->append_line(with_text(line, upper));
    return upper;
}

bool read_text_field(const ScreenSink &log, const TextField &field, bool silent)
{
    std::optional<QString> text;
    if (!guarded_call(log, field.lines.read_raised, [&] { text = field.read(); }))
        return false;
    if (!text) {
        if (!silent)
            log.say(field.lines.not_read);
        return false;
    }
    const QString shown = text->isEmpty() ? field.no_text : *text;
    log.show([entry = field.entry, shown] { show_read_in_entry(entry, shown); });
    if (!silent)
        log.say(with_text(field.lines.read, shown));
    return true;
}

std::optional<TextToWrite> text_to_write(LogPane *log, const TextField &field)
{
    QString text = field.entry->text().trimmed();
    if (text.isEmpty() || text == field.no_text) {
        log->append_line(field.lines.empty);
        return std::nullopt;
    }
    if (refuse_unwritable_text(log, field.lines.not_written, text, field.charset))
        return std::nullopt;
    if (!field.lines.upper_cased.isEmpty())
        text = upper_case_visibly(log, field.entry, text, field.lines.upper_cased);
    return TextToWrite{text, last_read(field.entry)};
}

void write_text_field(const ScreenSink &log, const TextField &field, const TextToWrite &text)
{
    bool written = false;
    guarded_call(log, field.lines.write_raised, [&] {
        const JournalNoteScope noted(field.device->journal_note,
                                     write_note(field.journal_label, text.held, text.text));
        const std::optional<Response> reply = field.write(text.text);
        written = report_write(log, judge_write(reply, *field.device), with_text(field.lines.written, text.text),
                               field.lines.write_failed);
    });
    if (written)
        log.show([entry = field.entry, sent = text.text] { remember_read(entry, sent); });
    if (written && field.read_back)
        read_text_field(log, field, true);
}

void start_text_read(QObject *block, LogPane *log, const TextField &field, bool silent)
{
    const ScreenSink sink(log, block);
    start_job(block, *field.device, [sink, field, silent] { read_text_field(sink, field, silent); });
}

void start_text_write(QObject *block, LogPane *log, const TextField &field)
{
    const std::optional<TextToWrite> text = text_to_write(log, field);
    if (!text)
        return;
    const ScreenSink sink(log, block);
    start_job(block, *field.device, [sink, field, text = *text] { write_text_field(sink, field, text); });
}

void start_tag_write(QObject *block, LogPane *log, BaseDevice &device, QLineEdit *entry,
                     std::optional<HeldTagBlock> &held, const TagWrite &write)
{
    QString tag = entry->text().trimmed();
    if (tag.isEmpty() || (write.dash_is_empty && tag == dash())) {
        log->append_line(QStringLiteral("⚠️ Тег пустой — записывать нечего"));
        return;
    }
    if (refuse_unwritable_text(log, QStringLiteral("❌ Тег не записан"), tag, TextCharset::PackedAscii))
        return;
    tag = upper_case_visibly(log, entry, tag, QStringLiteral("ℹ️ Тег переведён в верхний регистр: «%1»"));
    struct Outcome {
        std::optional<HeldTagBlock> read_now;
        bool written = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const ScreenSink sink(log, block);
    start_job(
        block, device,
        [&device, sink, write, outcome, tag, known = held, was = last_read(entry)] {
            guarded_call(sink, QStringLiteral("❌ Ошибка записи тега"), [&] {
                // Never send a descriptor that was not read, or the instrument's would be blanked.
                if (!known) {
                    outcome->read_now = write.read_held();
                    if (!outcome->read_now) {
                        sink.say(write.held_not_read);
                        return;
                    }
                }
                const HeldTagBlock &sent = known ? *known : *outcome->read_now;
                const JournalNoteScope noted(device.journal_note, write_note(JournalLabel::Tag, was, tag));
                // A reply too short to hold the date leaves the day of the write, said so.
                const QString note = sent.date ? QString() : QStringLiteral(" (дата — текущая, ранее не читалась)");
                outcome->written = report_write(sink, judge_write(write.write(tag, sent), device),
                                                QStringLiteral("✅ Тег записан: %1%2").arg(tag, note),
                                                QStringLiteral("❌ Не удалось записать тег"));
            });
        },
        [&held, entry, outcome, tag] {
            if (outcome->read_now)
                held = outcome->read_now;
            if (outcome->written)
                remember_read(entry, tag);
        });
}

bool tag_pair_writable(LogPane *log, const QString &tag, const QString &descriptor, const TagPairLines &lines)
{
    if (blank_or_dash(tag) && blank_or_dash(descriptor)) {
        log->append_line(lines.empty);
        return false;
    }
    // "—" skips the character check because it is replaced before sending. A refused tag ends the
    // check, and the descriptor is then not looked at.
    return !(tag != dash() && refuse_unwritable_text(log, lines.tag_not_written, tag, TextCharset::PackedAscii))
           && !(descriptor != dash()
                && refuse_unwritable_text(log, lines.descriptor_not_written, descriptor, TextCharset::PackedAscii));
}

bool complete_tag_pair(const ScreenSink &log, QString &tag, QString &descriptor, const TagPairLines &lines,
                       const std::function<std::optional<std::pair<QString, QString>>()> &read_held)
{
    if (tag != dash() && descriptor != dash())
        return true;
    const auto held = read_held();
    if (!held) {
        log.say(lines.held_not_read);
        return false;
    }
    if (tag == dash())
        tag = held->first;
    if (descriptor == dash())
        descriptor = held->second;
    return true;
}

std::optional<std::pair<QString, QString>> tag_pair_to_write(LogPane *log, QLineEdit *tag_entry,
                                                             QLineEdit *descriptor_entry, const TagPairLines &lines)
{
    const QString tag = tag_entry->text().trimmed();
    const QString descriptor = descriptor_entry->text().trimmed();
    if (!tag_pair_writable(log, tag, descriptor, lines))
        return std::nullopt;
    // The tag's line before the descriptor's.
    const QString tag_sent =
        upper_case_visibly(log, tag_entry, tag, QStringLiteral("ℹ️ Тег переведён в верхний регистр: «%1»"));
    const QString descriptor_sent = upper_case_visibly(
        log, descriptor_entry, descriptor, QStringLiteral("ℹ️ Дескриптор переведён в верхний регистр: «%1»"));
    return std::make_pair(tag_sent, descriptor_sent);
}

std::optional<DayMonthYear> complete_tag_block(const ScreenSink &log, QString &tag, QString &descriptor,
                                               const TagPairLines &lines, std::optional<DayMonthYear> &held_date,
                                               const std::function<std::optional<TagRecord>()> &read,
                                               const QString &no_date)
{
    std::optional<TagRecord> held;
    const auto read_held = [&] {
        if (!held)
            held = read();
        if (held && !held_date)
            held_date = held->date;
        return held;
    };
    const bool complete = complete_tag_pair(log, tag, descriptor, lines, [&] {
        const std::optional<TagRecord> record = read_held();
        return record ? std::optional<std::pair<QString, QString>>({record->tag, record->descriptor}) : std::nullopt;
    });
    if (!complete)
        return std::nullopt;
    if (!held_date && !read_held()) {
        log.say(lines.held_not_read);
        return std::nullopt;
    }
    if (!held_date)
        log.say(no_date);
    return held_date;
}

std::optional<QString> held_tag_pair(const QLineEdit *tag_entry, const QLineEdit *descriptor_entry)
{
    const std::optional<QString> held_tag = last_read(tag_entry);
    const std::optional<QString> held_descriptor = last_read(descriptor_entry);
    if (!held_tag || !held_descriptor)
        return std::nullopt;
    return tag_pair_text(*held_tag, *held_descriptor);
}

JournalNote tag_pair_note(const std::optional<QString> &held, const QString &tag, const QString &descriptor)
{
    return write_note(JournalLabel::TagAndDescriptor, held, tag_pair_text(tag, descriptor));
}
