/*
 * Shows four extra parameters of the meter (damping time, flow direction, low-flow cutoff and
 * empty-pipe diagnostics) and writes back the ones the user changed. A read runs four independent
 * device calls in one job and tallies them. A write compares three things for each parameter: what
 * the field last read, what it shows now, and what the meter holds at that moment. Only a value
 * the user changed and that differs from the meter's is sent. After a successful write the field
 * holds the new value as read, so the next write starts from it.
 */
#include "guis/electromag_extra_block.h"

#include "devices/electromag_family_device.h"
#include "devices/journal_context.h"
#include "devices/write_outcome.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "guis/guarded_call.h"
#include "guis/last_read.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "guis/read_tally.h"
#include "guis/write_report.h"
#include "reports/report_values.h"
#include "utils/dash.h"
#include "utils/number_text.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <exception>
#include <functional>

namespace {

constexpr double cutoff_tolerance = 0.001;

// Code 0 gives the first text and any other code the second, so an unexpected code still yields a
// valid index.
QString direction_text(int code)
{
    return flow_direction_codes().at(code == 0 ? 0 : 1);
}

// Any nonzero code gives the second text, so the index passed to at() stays 0 or 1.
QString on_off_text(int code)
{
    return on_off_codes().at(code != 0 ? 1 : 0);
}

// A code of a two-word choice from the text shown, trimmed, any letter case.
std::optional<int> code_of(const QString &text, const QString &zero, const QString &one)
{
    // Only the shown text is trimmed and lowered; the two words are compared as given, so they
    // must be in lower case to match.
    const QString word = text.trimmed().toLower();
    if (word == zero)
        return 0;
    if (word == one)
        return 1;
    return std::nullopt;
}

// A code that the table does not list is shown as its number, so a log line or a journal note
// still names the value.
QString damping_text(int code)
{
    const auto &table = ElectromagFamilyDevice::dmf_price_table;
    const auto it = table.find(code);
    return it != table.end() ? it->second : QString::number(code);
}

// The journal's words for a value of the block, with its unit.
QString cutoff_text(double percent)
{
    // This wording goes into journal notes; the log lines of the write use a shorter form with a
    // bare percent sign.
    return QStringLiteral("%1 % от диапазона").arg(held_number_text(percent));
}

QString seconds_text(const QString &seconds)
{
    return QStringLiteral("%1 сек").arg(seconds);
}

template <typename Read>
auto quietly(Read read) -> decltype(read())
{
    // Turns an exception into an empty result without logging it. The function passed in must
    // therefore return an optional, and an exception not derived from std::exception still passes
    // through.
    try {
        return read();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// Creates the fields and connects the two header buttons. The device is held by reference and must
// outlive the block.
ElectromagExtraBlock::ElectromagExtraBlock(ElectromagFamilyDevice &device, LogPane *log, HeaderButtons buttons,
                                           QWidget *parent)
    : BlockFrame(QStringLiteral("Дополнительные параметры"), buttons, parent), device_(device), log_(log),
      damping_box_(new ChoiceBox(this)), direction_box_(new ChoiceBox(this)), cutoff_entry_(new QLineEdit(this)),
      empty_pipe_box_(new ChoiceBox(this))
{
    connect(add_button(QStringLiteral("📥 Прочитать")), &QPushButton::clicked, this,
            &ElectromagExtraBlock::read_extra_params);
    connect(add_button(QStringLiteral("💾 Записать")), &QPushButton::clicked, this,
            &ElectromagExtraBlock::write_extra_params);

    // The two lists are filled in one pass so that each text and its code share an index, which
    // set_choices relies on to pair them.
    QStringList damping_texts;
    QList<int> damping_codes;
    for (const auto &[code, text] : ElectromagFamilyDevice::dmf_price_table) {
        damping_codes << code;
        damping_texts << text;
    }
    damping_box_->set_choices(damping_texts, damping_codes);
    // The choices come from the same helpers that write_extra_params gives to code_of, so a picked
    // text maps back to its code.
    direction_box_->set_choices({direction_text(0), direction_text(1)}, {0, 1});
    empty_pipe_box_->set_choices({on_off_text(0), on_off_text(1)}, {0, 1});
    // The choice boxes show the dash until a read fills them; it is put in as text and is not one
    // of the choices.
    for (ChoiceBox *box : {damping_box_, direction_box_, empty_pipe_box_}) {
        box->set_text(dash());
        set_width_in_chars(box, 14);
    }
    set_width_in_chars(cutoff_entry_, 17);

    add_row(QStringLiteral("Время демпфирования:"), damping_box_, QStringLiteral("сек"));
    add_row(QStringLiteral("Направление потока:"), direction_box_);
    add_row(QStringLiteral("Отсечка малых расходов:"), cutoff_entry_, QStringLiteral("% от диапазона"));
    add_row(QStringLiteral("Диагностика пустой трубы:"), empty_pipe_box_);
    // Labels, fields and units keep their widths; the rest of the row is empty.
    grid()->setColumnStretch(3, 1);
}

// Reads the four parameters in one job, each guarded by itself, so a failure in one still lets the
// others run. The block's fields are changed only inside sink.show.
void ElectromagExtraBlock::read_extra_params()
{
    const QPointer<ElectromagExtraBlock> block(this);
    start_job(this, device_, [&device = device_, sink = ScreenSink(log_, this), block] {
        ReadTally reads;
        // One read, guarded by itself; `show` shows what came and says whether anything did.
        const auto read = [&](const QString &error_line, const std::function<bool()> &show) {
            // Stays false if the call throws, so an exception is counted as a failed read just
            // like a missing value.
            bool got = false;
            guarded_call(sink, error_line, [&] { got = show(); });
            reads.count(got);
        };
        read(QStringLiteral("❌ Ошибка чтения демпфирования"), [&] {
            const auto damping = device.read_damping_time();
            // A record with an empty text counts as not read, since there would be nothing to show
            // in the box.
            if (!damping || damping->text.isEmpty()) {
                sink.say(QStringLiteral("⚠️ Не удалось прочитать время демпфирования"));
                return false;
            }
            // The text is copied into the lambda, which therefore does not depend on the local
            // record.
            sink.show([block, text = damping->text] { block->damping_box_->show_read(text); });
            sink.say(QStringLiteral("✅ Демпфирование (прочитано): %1 сек").arg(damping->text));
            return true;
        });
        read(QStringLiteral("❌ Ошибка чтения направления потока"), [&] {
            const auto direction = device.read_flow_direction();
            if (!direction) {
                sink.say(QStringLiteral("⚠️ Не удалось прочитать направление потока"));
                return false;
            }
            sink.show([block, text = direction_text(*direction)] { block->direction_box_->show_read(text); });
            sink.say(QStringLiteral("✅ Направление (прочитано)"));
            return true;
        });
        read(QStringLiteral("❌ Ошибка чтения отсечки"), [&] {
            const auto cutoff = device.read_low_flow_cutoff();
            if (!cutoff) {
                sink.say(QStringLiteral("⚠️ Не удалось прочитать отсечку малых расходов (пустой объект)"));
                return false;
            }
            // The field receives the number itself, while the log line below gets it as text.
            sink.show([block, value = cutoff->value] { show_held_number(block->cutoff_entry_, value); });
            sink.say(QStringLiteral("✅ Отсечка (прочитано): %1%").arg(held_number_text(cutoff->value)));
            return true;
        });
        read(QStringLiteral("❌ Ошибка чтения 'Диагностика пустой трубы'"), [&] {
            const auto empty_pipe = device.read_empty_pipe_diag();
            if (!empty_pipe) {
                sink.say(QStringLiteral("⚠️ Не удалось прочитать 'Диагностика пустой трубы'"));
                return false;
            }
            // Code 1 shows as the on text; another code, such as 0 or 2, shows as the off text.
            sink.show([block, text = on_off_text(*empty_pipe == 1 ? 1 : 0)] { block->empty_pipe_box_->show_read(text); });
            return true;
        });
        // Logs the closing line for the whole block from the four counted results.
        reads.close(sink, QStringLiteral("Дополнительные параметры прочитаны"),
                    QStringLiteral("Дополнительные параметры не прочитаны"));
    });
}

// Fills the fields from a finished full read, without device calls or log lines. The values count
// as read, so write_extra_params later compares the user's edits with them.
void ElectromagExtraBlock::show_full_read(const ElectromagFullData::Extra &extra)
{
    // What this read did not give shows "—": never a value of an earlier read.
    damping_box_->show_read(extra.damping_time_text.value_or(QString()));
    // switch_text is called only when there is a value; otherwise an empty text is passed on. Its
    // arguments run from the on text, code 1, to the off text, code 0.
    direction_box_->show_read(
        extra.flow_direction ? report::switch_text(extra.flow_direction, direction_text(1), direction_text(0)) : QString());
    show_held_number(cutoff_entry_, extra.low_flow_cutoff);
    empty_pipe_box_->show_read(
        extra.empty_pipe_diag ? report::switch_text(extra.empty_pipe_diag, on_off_text(1), on_off_text(0)) : QString());
}

// Works in three steps: collect the changed fields at the click, ask the meter in the job for its
// current values of just those, then write the ones that differ. Reading first avoids a needless
// write when the meter already holds the wanted value, and gives the true old value for the log
// and the journal.
void ElectromagExtraBlock::write_extra_params()
{
    // What the user changed since the read; a text that maps to no value
    // leaves its parameter out, and so does one the user did not change.
    const auto changed = [](const auto *field, auto wanted) { return unchanged_since_read(field) ? decltype(wanted)() : wanted; };
    // For an untouched field, changed returns an empty optional of the same type. An empty
    // wanted_direction then skips both the read and the write of the direction in the job.
    const std::optional<int> wanted_direction =
        changed(direction_box_, code_of(direction_box_->text(), direction_text(0), direction_text(1)));
    const std::optional<double> wanted_cutoff = changed(cutoff_entry_, parse_number(cutoff_entry_->text()));
    const std::optional<int> wanted_damping = changed(damping_box_, damping_box_->code());
    const std::optional<int> wanted_empty_pipe =
        changed(empty_pipe_box_, code_of(empty_pipe_box_->text(), on_off_text(0), on_off_text(1)));

    // The job carries the damping as a code only, so the text shown at the click is kept to put
    // back into the box after a successful write.
    const QString damping_shown = damping_box_->text();
    const QPointer<ElectromagExtraBlock> block(this);
    start_job(this, device_, [&device = device_, sink = ScreenSink(log_, this), block, wanted_direction, wanted_cutoff,
                              wanted_damping, wanted_empty_pipe, damping_shown] {
        // What the instrument holds now, of what the user changed; a read that
        // fails leaves its parameter out.
        const std::optional<int> current_direction =
            wanted_direction ? quietly([&] { return device.read_flow_direction(); }) : std::nullopt;
        // The device returns a record here, so the lambda reduces it to its number and passes a
        // missing record on as empty.
        const std::optional<double> current_cutoff =
            wanted_cutoff ? quietly([&]() -> std::optional<double> {
                const auto record = device.read_low_flow_cutoff();
                return record ? std::optional<double>(record->value) : std::nullopt;
            })
                          : std::nullopt;
        // The record's value is the code, not the seconds, so it can be compared with the code of
        // the picked choice.
        const std::optional<int> current_damping = wanted_damping ? quietly([&]() -> std::optional<int> {
            const auto record = device.read_damping_time();
            return record ? std::optional<int>(record->value) : std::nullopt;
        })
                                                                  : std::nullopt;
        const std::optional<int> current_empty_pipe =
            wanted_empty_pipe ? quietly([&] { return device.read_empty_pipe_diag(); }) : std::nullopt;

        // Attempts counts writes that were started and changes those that succeeded; the closing
        // line needs both to tell "nothing to write" from "nothing written".
        int changes = 0;
        int attempts = 0;
        // One write of a differing parameter, guarded by itself; counts only
        // what the instrument carried out, which its field then holds as read.
        const auto write = [&](const QString &error_line, auto send, auto hold) {
            // Counted before the guarded call, so a write that throws is still an attempt.
            ++attempts;
            guarded_call(sink, error_line, [&] {
                // The field is updated only after success; otherwise it keeps the user's value as
                // an unsaved change.
                if (send()) {
                    ++changes;
                    sink.show(hold);
                }
            });
        };

        // Both values must be present, so a failed read leads to no write. With the meter at 0 and
        // 1 wanted, the write goes out; with 1 on both sides it is skipped.
        if (current_direction && wanted_direction && *current_direction != *wanted_direction) {
            write(
                QStringLiteral("❌ Ошибка записи направления потока"),
                [&] {
                    // The note must live through the write in the return statement, hence a named
                    // local. Its old value is what the meter just reported, not what the field
                    // showed before.
                    const JournalNoteScope noted(device.journal_note,
                                                 write_note(JournalLabel::FlowDirection,
                                                            direction_text(*current_direction),
                                                            direction_text(*wanted_direction)));
                    return report_write(sink, judge_write(device.write_flow_direction(*wanted_direction), device),
                                        QStringLiteral("✳️ Направление потока: %1 → %2")
                                            .arg(direction_text(*current_direction), direction_text(*wanted_direction)),
                                        QStringLiteral("❌ Направление потока не записано"));
                },
                [block, text = direction_text(*wanted_direction)] { block->direction_box_->show_read(text); });
        }
        // Floating-point values are compared with a tolerance, since a number typed as text rarely
        // equals the stored one to the last bit.
        if (current_cutoff && wanted_cutoff && std::abs(*current_cutoff - *wanted_cutoff) > cutoff_tolerance) {
            write(
                QStringLiteral("❌ Ошибка записи отсечки"),
                [&] {
                    const JournalNoteScope noted(device.journal_note,
                                                 write_note(JournalLabel::LowFlowCutoff,
                                                            cutoff_text(*current_cutoff), cutoff_text(*wanted_cutoff)));
                    return report_write(sink, judge_write(device.write_low_flow_cutoff(*wanted_cutoff), device),
                                        QStringLiteral("✳️ Отсечка: %1% → %2%")
                                            .arg(held_number_text(*current_cutoff), held_number_text(*wanted_cutoff)),
                                        QStringLiteral("❌ Отсечка не записана"));
                },
                [block, value = *wanted_cutoff] { show_held_number(block->cutoff_entry_, value); });
        }
        // Codes are compared here, and the table's texts are used only for the messages.
        if (current_damping && wanted_damping && *current_damping != *wanted_damping) {
            write(
                QStringLiteral("❌ Ошибка записи демпффирования"),
                [&] {
                    const JournalNoteScope noted(device.journal_note,
                                                 write_note(JournalLabel::Damping,
                                                            seconds_text(damping_text(*current_damping)),
                                                            seconds_text(damping_text(*wanted_damping))));
                    // This write returns a larger result, of which only the response is judged.
                    return report_write(sink, judge_write(device.write_damping_time(*wanted_damping).response, device),
                                        QStringLiteral("✳️ Демпфирование: %1 → %2 сек")
                                            .arg(damping_text(*current_damping), damping_text(*wanted_damping)),
                                        QStringLiteral("❌ Демпфирование не записано"));
                },
                [block, damping_shown] { block->damping_box_->show_read(damping_shown); });
        }
        if (current_empty_pipe && wanted_empty_pipe && *current_empty_pipe != *wanted_empty_pipe) {
            write(
                QStringLiteral("❌ Ошибка записи 'Диагностика пустой трубы'"),
                [&] {
                    const JournalNoteScope noted(device.journal_note,
                                                 write_note(JournalLabel::EmptyPipeDiagnostics,
                                                            on_off_text(*current_empty_pipe),
                                                            on_off_text(*wanted_empty_pipe)));
                    // The device call takes a bool, so the code is turned into one here.
                    return report_write(
                        sink, judge_write(device.write_empty_pipe_diag(*wanted_empty_pipe != 0).response, device),
                        QStringLiteral("✳️ Пустая труба: %1 → %2")
                            .arg(on_off_text(*current_empty_pipe), on_off_text(*wanted_empty_pipe)),
                        QStringLiteral("❌ 'Диагностика пустой трубы' не записана"));
                },
                [block, text = on_off_text(*wanted_empty_pipe)] { block->empty_pipe_box_->show_read(text); });
        }

        // One success is enough for the first line: with two attempts and one failure it reports
        // 1, and the failed one has already logged its own line.
        if (changes > 0)
            sink.say(QStringLiteral("✅ Записано параметров: %1").arg(changes));
        else if (attempts == 0)
            sink.say(QStringLiteral("ℹ️ Изменений нет — записывать нечего"));
        else
            sink.say(QStringLiteral("❌ Параметры не записаны"));
    });
}
