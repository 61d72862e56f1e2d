#pragma once

#include "journal/journal_record.h"
#include "devices/device_records.h"
#include "devices/driver_class.h"
#include "devices/transaction_outcome.h"
#include "journal/write_journal.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the journal of changes needs of the drivers that write to one meter,
// besides each write's command: where the records go, who writes and to
// which meter. Shared by the drivers of one meter (the screen's, the
// service level's, the configuration's); set by whoever made them.
struct JournalContext {
    std::shared_ptr<WriteJournal> journal;
    QString level;                 // "пользователь", "сервисный", "без окна"
    QString port;
    JournalMeter meter;
    // Told why a record could not be written: the write itself goes on.
    std::function<void(const QString &line)> warn;
    // Told when a driver of the meter read or wrote a tag other than
    // `meter.tag`, which then holds it: whatever names the meter follows.
    std::function<void()> tag_changed;
};

// A context for the meter detection found, on `port`, its records going to `journal`.
std::shared_ptr<JournalContext> journal_context(std::shared_ptr<WriteJournal> journal, const QString &level,
                                                const QString &port, DriverClass family,
                                                const DeviceIdentity &identity);

// What the next write is, in the words of the one who makes it: the
// operation, the value's label as the screens name it, and the value before
// and after. Every write made while it is set is recorded with it (a range
// is two commands); a write without one is recorded by its command and data.
struct JournalNote {
    QString operation;
    QString label;
    std::optional<QString> old_value;
    QString new_value;
};

// The journal's name of each value a screen or the commissioning writes, in
// the words of the program's glossary. A restore names its values as the
// configuration does, the medium's values are named by vortex_medium_caption.
enum class JournalLabel {
    Tag,
    TagAndDescriptor,
    LongTag,
    Message,
    KFactor,
    Range,
    Damping,
    TransferFunction,
    PulseWeight,
    FlowDirection,
    LowFlowCutoff,
    EmptyPipeDiagnostics,
    MeasuringMode,
    ConfigurationChangedFlag,
    FixedCurrent,
    TrimZero,
    TrimGain,
};
QString journal_label(JournalLabel label);
// Every label, in the order above.
QList<JournalLabel> every_journal_label();

// A screen's write of one value: the operation «Запись».
JournalNote write_note(JournalLabel label, std::optional<QString> old_value, const QString &new_value);
// The same for a value named by its caption (a medium's value).
JournalNote write_note(const QString &label, std::optional<QString> old_value, const QString &new_value);

// What became of a write, from its transaction: done (a warning said),
// refused with the code and its words, no reply, cancelled, or not sent for a
// lost port. Nothing when the port was lost after the frame went out: the
// intent stands without an outcome, «результат неизвестен».
std::optional<JournalOutcome> journal_outcome_of(const TransactionOutcome &transaction);

// Sets the driver's note for the writes made while it lasts.
class JournalNoteScope {
public:
    JournalNoteScope(std::optional<JournalNote> &slot, JournalNote note) : slot_(slot) { slot_ = std::move(note); }
    ~JournalNoteScope() { slot_.reset(); }
    JournalNoteScope(const JournalNoteScope &) = delete;
    JournalNoteScope &operator=(const JournalNoteScope &) = delete;

private:
    std::optional<JournalNote> &slot_;
};

// "⚠️ Журнал изменений не записан: {why}".
QString journal_failure_line(const QString &why);
