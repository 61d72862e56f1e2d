#include "guis/identity_fields.h"

#include "devices/write_outcome.h"
#include "guis/busy_cursor.h"
#include "guis/entry_text.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/write_report.h"
#include "utils/dash.h"

#include <QLineEdit>

namespace {

QString with_text(const QString &line, const QString &text)
{
    return line.contains(QLatin1String("%1")) ? line.arg(text) : line;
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

bool read_text_field(LogPane *log, const TextField &field, bool silent)
{
    BusyCursor busy;
    std::optional<QString> text;
    if (!guarded_call(log, field.lines.read_raised, [&] { text = field.read(); }))
        return false;
    if (!text) {
        if (!silent)
            log->append_line(field.lines.not_read);
        return false;
    }
    show_read_in_entry(field.entry, text->isEmpty() ? field.no_text : *text);
    if (!silent)
        log->append_line(with_text(field.lines.read, field.entry->text()));
    return true;
}

void write_text_field(LogPane *log, const TextField &field)
{
    BusyCursor busy;
    QString text = field.entry->text().trimmed();
    if (text.isEmpty() || text == field.no_text) {
        log->append_line(field.lines.empty);
        return;
    }
    if (refuse_unwritable_text(log, field.lines.not_written, text, field.charset))
        return;
    if (!field.lines.upper_cased.isEmpty())
        text = upper_case_visibly(log, field.entry, text, field.lines.upper_cased);
    bool written = false;
    guarded_call(log, field.lines.write_raised, [&] {
        const std::optional<Response> reply = field.write(text);
        written = report_write(log, judge_write(reply, *field.device), with_text(field.lines.written, text),
                               field.lines.write_failed);
    });
    if (written)
        remember_read(field.entry, text);
    if (written && field.read_back)
        read_text_field(log, field, true);
}

bool tag_pair_writable(LogPane *log, const QString &tag, const QString &descriptor, const TagPairLines &lines)
{
    if (blank_or_dash(tag) && blank_or_dash(descriptor)) {
        log->append_line(lines.empty);
        return false;
    }
    return !(tag != dash() && refuse_unwritable_text(log, lines.tag_not_written, tag, TextCharset::PackedAscii))
           && !(descriptor != dash()
                && refuse_unwritable_text(log, lines.descriptor_not_written, descriptor, TextCharset::PackedAscii));
}

bool complete_tag_pair(LogPane *log, QString &tag, QString &descriptor, const TagPairLines &lines,
                       const std::function<std::optional<std::pair<QString, QString>>()> &read_held)
{
    if (tag != dash() && descriptor != dash())
        return true;
    const auto held = read_held();
    if (!held) {
        log->append_line(lines.held_not_read);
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

std::optional<DayMonthYear> complete_tag_block(LogPane *log, QString &tag, QString &descriptor,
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
        log->append_line(lines.held_not_read);
        return std::nullopt;
    }
    if (!held_date)
        log->append_line(no_date);
    return held_date;
}

JournalNote tag_pair_note(const QLineEdit *tag_entry, const QLineEdit *descriptor_entry, const QString &tag,
                          const QString &descriptor)
{
    const auto pair_text = [](const QString &first, const QString &second) {
        return QStringLiteral("«%1», «%2»").arg(first, second);
    };
    const std::optional<QString> held_tag = last_read(tag_entry);
    const std::optional<QString> held_descriptor = last_read(descriptor_entry);
    std::optional<QString> held;
    if (held_tag && held_descriptor)
        held = pair_text(*held_tag, *held_descriptor);
    return write_note(JournalLabel::TagAndDescriptor, held, pair_text(tag, descriptor));
}
