#pragma once

#include "devices/device_records.h"
#include "devices/journal_context.h"
#include "guis/text_refusal.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

class BaseDevice;
class LogPane;
class QLineEdit;
class QObject;
class ScreenSink;

// What the identity blocks of both meter families share: the read and the
// write of one text field (long tag, message), and the checks of the tag and
// descriptor that command 18 writes together. Each meter gives its own lines;
// a line that says "%1" gets the field's text there. What reads a widget runs
// on the GUI thread before a handler's job; what talks to the instrument runs
// in the job's work (port_job.h) and changes widgets only through its sink.

struct TextFieldLines {
    QString read_raised;    // "{read_raised}: {e}" when the read raises, silent or not
    QString not_read;       // no reply (not when silent)
    QString read;           // the text came and is shown (not when silent)
    QString empty;          // nothing to write
    QString not_written;    // "{not_written}: символ «…» …" for a character the instrument cannot keep
    QString upper_cased;    // when given, the text goes in upper case, put into the entry with this line
    QString write_raised;   // "{write_raised}: {e}" when the write raises
    QString written;        // the instrument carried the write out
    QString write_failed;   // "{write_failed}: {why}" when it did not
};

struct TextField {
    // Read by the handler; the work shows into it only through its sink.
    QLineEdit *entry = nullptr;
    // The entry's text for an empty one from the instrument; it counts as
    // nothing to write ("—", or empty where the dash of a field never read is
    // refused as a character the instrument cannot keep).
    QString no_text;
    TextCharset charset = TextCharset::PackedAscii;
    // A write the instrument carried out is read back silently.
    bool read_back = false;
    // The driver calls, made in a job's work: they reach the driver, never the block.
    std::function<std::optional<QString>()> read;
    std::function<std::optional<Response>(const QString &text)> write;
    // How the journal of changes names a write.
    JournalLabel journal_label = JournalLabel::Message;
    TextFieldLines lines;
    // The driver that writes (never null): its job runs the calls, and its last
    // transaction tells a lost port from no reply.
    BaseDevice *device = nullptr;
};

// The longest texts the instrument keeps: tag 8 characters, descriptor 16,
// message and long tag 32. An entry for one takes no more (setMaxLength).
constexpr int tag_length = 8;
constexpr int descriptor_length = 16;
constexpr int message_length = 32;

// A text for a packed-ASCII field as the instrument keeps it: in upper case.
// When that is not the text typed, the entry shows it and `line` (with the
// text at "%1") says so.
QString upper_case_visibly(LogPane *log, QLineEdit *entry, const QString &text, const QString &line);

// In a job's work: reads the field and shows it in its entry; says whether
// the instrument gave it.
bool read_text_field(const ScreenSink &log, const TextField &field, bool silent = false);

// What a text field's write sends, and what the entry last read (the journal's
// earlier value).
struct TextToWrite {
    QString text;
    std::optional<QString> held;
};

// On the GUI thread: the entry's text, trimmed, unless it is empty or holds a
// character the instrument cannot keep (said so); in upper case where the
// field asks for it, shown so in the entry.
std::optional<TextToWrite> text_to_write(LogPane *log, const TextField &field);

// In a job's work: writes the text, judges the reply, and on success
// remembers it as read in the entry (reading the field back silently when it asks so).
void write_text_field(const ScreenSink &log, const TextField &field, const TextToWrite &text);

// The handlers of one field: its read, its write, each one job of the field's driver.
void start_text_read(QObject *block, LogPane *log, const TextField &field, bool silent = false);
void start_text_write(QObject *block, LogPane *log, const TextField &field);

// What the instrument holds with its tag: command 18 writes it back with a
// tag alone.
struct HeldTagBlock {
    QString descriptor;
    std::optional<DayMonthYear> date;   // nothing: the reply held none
};

// The write of a tag alone, the descriptor and the date going back as the
// instrument holds them; the driver calls, made in the job's work.
struct TagWrite {
    bool dash_is_empty = false;   // an entry showing "—" has nothing to write
    QString held_not_read;        // the instrument gave no descriptor and date to send back
    std::function<std::optional<HeldTagBlock>()> read_held;
    std::function<std::optional<Response>(const QString &tag, const HeldTagBlock &held)> write;
};

// The entry's tag, trimmed and in upper case, written as one job of `device`:
// with `held` when a read kept it, else with what `read_held` gives now (kept
// in `held`, a member of `block`, once the job has ended); the entry then
// remembers the tag as read.
void start_tag_write(QObject *block, LogPane *log, BaseDevice &device, QLineEdit *entry,
                     std::optional<HeldTagBlock> &held, const TagWrite &write);

struct TagPairLines {
    QString empty;                    // both texts empty or never read
    QString tag_not_written;          // a character of the tag the instrument cannot keep
    QString descriptor_not_written;   // one of the descriptor
    QString held_not_read;            // a half never read, and the instrument gave nothing
};

// On the GUI thread, the gathering of a tag and descriptor write (also
// tag_pair_to_write); complete_tag_pair and complete_tag_block run in its work.
// Whether the tag and the descriptor, trimmed, are worth sending: not both
// empty or "—", and no character the instrument cannot keep ("—" aside).
// Otherwise the line says why.
bool tag_pair_writable(LogPane *log, const QString &tag, const QString &descriptor, const TagPairLines &lines);

// A half that still shows "—" was never read: it goes back as the instrument
// holds it, read now with `read_held` (tag, descriptor). False, with the line,
// when that was needed and nothing came.
bool complete_tag_pair(const ScreenSink &log, QString &tag, QString &descriptor, const TagPairLines &lines,
                       const std::function<std::optional<std::pair<QString, QString>>()> &read_held);

// The texts of the tag and descriptor entries, trimmed, when they are worth
// sending (tag_pair_writable), in upper case as the instrument keeps them
// (upper_case_visibly, with its "ℹ️" lines); nothing otherwise.
std::optional<std::pair<QString, QString>> tag_pair_to_write(LogPane *log, QLineEdit *tag_entry,
                                                             QLineEdit *descriptor_entry, const TagPairLines &lines);

// The date command 18 carries with the tag and descriptor, as the instrument
// holds it: `held_date`, else read now with `read` (command 13), which also
// completes a half never read (complete_tag_pair); `held_date` keeps what
// came. Nothing, with the line (`held_not_read`, or `no_date` for a reply too
// short to hold the date), when the write cannot go.
std::optional<DayMonthYear> complete_tag_block(const ScreenSink &log, QString &tag, QString &descriptor,
                                               const TagPairLines &lines, std::optional<DayMonthYear> &held_date,
                                               const std::function<std::optional<TagRecord>()> &read,
                                               const QString &no_date);

// What the tag and descriptor entries last read, for the journal; nothing
// unless both were read.
std::optional<QString> held_tag_pair(const QLineEdit *tag_entry, const QLineEdit *descriptor_entry);

// The journal's words for the tag and the descriptor sent together: as last
// read (held_tag_pair), and as sent.
JournalNote tag_pair_note(const std::optional<QString> &held, const QString &tag, const QString &descriptor);
