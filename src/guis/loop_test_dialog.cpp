/*
 * Fixes the loop current at a preset or typed value and compares what the meter confirmed with
 * what the user reads elsewhere. Presets and typed values both go through one method, which checks
 * the range, runs the exchange as a port job and then updates the confirmed current. The
 * difference is worked out again after each job and on each edit of the reading, from that stored
 * current rather than from the requested one.
 */
#include "guis/loop_test_dialog.h"

#include "guis/char_width.h"
#include "guis/guide_page.h"
#include "guis/port_job.h"
#include "utils/dash.h"
#include "utils/number_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr double LOOP_TEST_POINTS[] = {4.0, 8.0, 12.0, 16.0, 20.0};

// Serves both as the button's caption and as the key by which a button is looked up, so both sides
// must format the value the same way.
QString point_text(double milliamperes)
{
    return QStringLiteral("%1 мА").arg(format_general6(milliamperes));
}

} // namespace

LoopTestDialog::LoopTestDialog(std::shared_ptr<BaseDevice> device, LogPane *log, QWidget *parent)
    : FixedCurrentDialog(QStringLiteral("Проверка токовой петли"), std::move(device), log, parent),
      value_entry_(new QLineEdit(this)), fix_typed_(new QPushButton(QStringLiteral("Задать"), this)),
      confirmed_(new QLabel(dash(), this)), reading_entry_(new QLineEdit(this)), difference_(new QLabel(dash(), this)),
      leave_(new QPushButton(QStringLiteral("Выйти из режима"), this))
{
    set_guide_page(this, QStringLiteral("loop_test"));
    auto *points = new QHBoxLayout;
    for (const double value : LOOP_TEST_POINTS) {
        auto *button = new QPushButton(point_text(value), this);
        button->setAccessibleName(QStringLiteral("Задать ток %1").arg(point_text(value)));
        // The value is captured by copy, since the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, value] { fix(value); });
        points->addWidget(button);
        value_buttons_ << button;
    }
    points->addStretch(1);

    set_width_in_chars(value_entry_, 10);
    set_width_in_chars(reading_entry_, 10);
    auto *typed = new QHBoxLayout;
    typed->addWidget(value_entry_);
    typed->addWidget(new QLabel(QStringLiteral("мА"), this));
    typed->addWidget(fix_typed_);
    typed->addStretch(1);
    auto *reading = new QHBoxLayout;
    reading->addWidget(reading_entry_);
    reading->addWidget(new QLabel(QStringLiteral("мА"), this));
    reading->addStretch(1);

    auto *form = new QFormLayout;
    auto *points_label = new QLabel(QStringLiteral("Задать ток:"), this);
    form->addRow(points_label, points);
    auto *typed_label = new QLabel(QStringLiteral("Другое значение:"), this);
    typed_label->setBuddy(value_entry_);
    form->addRow(typed_label, typed);
    form->addRow(QStringLiteral("Прибор подтвердил:"), confirmed_);
    auto *reading_label = new QLabel(QStringLiteral("Показывает система или амперметр:"), this);
    reading_label->setBuddy(reading_entry_);
    form->addRow(reading_label, reading);
    form->addRow(QStringLiteral("Разница:"), difference_);
    confirmed_->setAccessibleDescription(QStringLiteral("Прибор подтвердил"));
    difference_->setAccessibleDescription(QStringLiteral("Разница"));
    steps_layout()->addLayout(form);
    steps_layout()->addWidget(leave_, 0, Qt::AlignLeft);

    connect(fix_typed_, &QPushButton::clicked, this, &LoopTestDialog::fix_typed);
    connect(value_entry_, &QLineEdit::returnPressed, this, &LoopTestDialog::fix_typed);
    // Typing a reading also counts as activity in the dialog, although nothing is sent to the
    // meter.
    connect(reading_entry_, &QLineEdit::textChanged, this, [this] {
        note_activity();
        show_difference();
    });
    connect(leave_, &QPushButton::clicked, this, &LoopTestDialog::leave);
}

// Matches by caption, that is to six significant digits; a current that is not a preset, such as
// 10 mA, gives null.
QPushButton *LoopTestDialog::value_button(double milliamperes) const
{
    for (QPushButton *button : value_buttons_)
        if (button->text() == point_text(milliamperes))
            return button;
    return nullptr;
}

void LoopTestDialog::fix(double milliamperes)
{
    note_activity();
    // A refused value ends here: no job starts, and the confirmed current and the difference stay
    // as they were.
    if (const std::optional<QString> refusal = fixed_current_refusal(milliamperes)) {
        say(QStringLiteral("❌ Ток не задан: %1").arg(*refusal));
        return;
    }
    // Shared by the two functions below: the job fills it in and the completion reads it, so it
    // must outlive this call.
    auto step = std::make_shared<CurrentStep>();
    start_job(
        this, *device_,
        [current = current_, tell = teller(), milliamperes, step] {
            *step = current->fix(milliamperes);
            tell(step->outcome.applied()
                     ? fixed_current_line(milliamperes, *step)
                     : QStringLiteral("❌ %1: %2").arg(milliamperes_text(milliamperes), step->outcome.reason));
        },
        [this, step] {
            // A refusal, or a request that never went out, leaves the meter at the
            // current it confirmed before; without a reply nobody knows what it holds.
            if (!step->outcome.left_as_it_was())
                confirmed_ma_ = step->outcome.applied() ? step->confirmed : std::nullopt;
            // A dash stands here when no current is known, which includes a step that was applied
            // but carries no confirmed value.
            confirmed_->setText(confirmed_ma_ ? milliamperes_text(*confirmed_ma_) : dash());
            show_difference();
        });
}

void LoopTestDialog::fix_typed()
{
    // The trimmed text is what gets parsed and also what the refusal quotes.
    const QString text = value_entry_->text().trimmed();
    const std::optional<double> value = parse_number(text);
    if (!value) {
        note_activity();
        say(QStringLiteral("❌ Ток не задан: «%1» — не число").arg(text));
        return;
    }
    fix(*value);
}

void LoopTestDialog::leave()
{
    note_activity();
    // Accepting is handed over as a callback, so this method itself does not close the dialog.
    leave_now([this] { accept(); });
}

void LoopTestDialog::show_difference()
{
    const std::optional<double> reading = parse_number(reading_entry_->text().trimmed());
    // Both numbers are needed; clearing the reading or losing the confirmed current brings the
    // dash back instead of a stale difference.
    if (!reading || !confirmed_ma_) {
        difference_->setText(dash());
        return;
    }
    // Positive when the outside reading is the higher one: 11.95 read against 12.002 confirmed
    // gives -0.052.
    difference_->setText(QStringLiteral("%1 мА").arg(format_fixed(*reading - *confirmed_ma_, 3)));
}
