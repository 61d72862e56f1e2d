#include "guis/trim_dialog.h"

#include "guis/busy_cursor.h"
#include "guis/char_width.h"
#include "guis/guide_page.h"
#include "utils/number_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TrimDialog::TrimDialog(std::shared_ptr<BaseDevice> device, LogPane *log, QWidget *parent)
    : FixedCurrentDialog(QStringLiteral("Подстройка тока 4–20 мА"), std::move(device), log, parent),
      prompt_(new QLabel(this)), reading_entry_(new QLineEdit(this)),
      send_(new QPushButton(QStringLiteral("Отправить показание"), this)), summary_(new QLabel(this))
{
    set_guide_page(this, QStringLiteral("current_trim"));
    prompt_->setWordWrap(true);
    summary_->setWordWrap(true);
    summary_->setAccessibleDescription(QStringLiteral("Итог подстройки"));
    set_width_in_chars(reading_entry_, 10);
    auto *reading_label = new QLabel(QStringLiteral("Показание амперметра:"), this);
    reading_label->setBuddy(reading_entry_);
    auto *reading = new QHBoxLayout;
    reading->addWidget(reading_label);
    reading->addWidget(reading_entry_);
    reading->addWidget(new QLabel(QStringLiteral("мА"), this));
    reading->addWidget(send_);
    reading->addStretch(1);
    steps_layout()->addWidget(prompt_);
    steps_layout()->addLayout(reading);
    steps_layout()->addWidget(summary_);
    steps_layout()->addStretch(1);

    connect(send_, &QPushButton::clicked, this, &TrimDialog::send_reading);
    connect(reading_entry_, &QLineEdit::returnPressed, this, &TrimDialog::send_reading);
    connect(reading_entry_, &QLineEdit::textChanged, this, &TrimDialog::note_activity);
}

void TrimDialog::begin()
{
    fix_point(Point::Zero);
}

void TrimDialog::fix_point(Point point)
{
    point_ = point;
    const double fixed = point == Point::Zero ? TRIM_ZERO_CURRENT : TRIM_GAIN_CURRENT;
    BusyCursor busy;
    const CurrentStep step = current_.fix(fixed);
    if (!step.outcome.applied()) {
        finish(QStringLiteral("❌ Подстройка тока остановлена: %1 не задан: %2")
                   .arg(milliamperes_text(fixed), step.outcome.reason));
        return;
    }
    say(fixed_current_line(fixed, step));
    prompt_->setText(QStringLiteral("Шаг %1 из 2: ток зафиксирован на %2. Введите, что показывает образцовый "
                                    "амперметр в петле, и нажмите «Отправить показание».")
                         .arg(point == Point::Zero ? 1 : 2)
                         .arg(milliamperes_text(fixed)));
    reading_entry_->clear();
    reading_entry_->setFocus();
}

void TrimDialog::send_reading()
{
    note_activity();
    if (point_ == Point::Over)
        return;
    const double fixed = point_ == Point::Zero ? TRIM_ZERO_CURRENT : TRIM_GAIN_CURRENT;
    const QString text = reading_entry_->text().trimmed();
    const std::optional<double> reading = parse_number(text);
    if (!reading) {
        say(QStringLiteral("❌ Показание не отправлено: «%1» — не число").arg(text));
        return;
    }
    if (const std::optional<QString> refusal = trim_reading_refusal(fixed, *reading)) {
        say(QStringLiteral("❌ Показание не отправлено: %1").arg(*refusal));
        return;
    }
    const QString what = point_ == Point::Zero ? QStringLiteral("Подстройка нуля") : QStringLiteral("Подстройка усиления");
    BusyCursor busy;
    const CurrentStep step = point_ == Point::Zero ? current_.trim_zero(*reading) : current_.trim_gain(*reading);
    if (!step.outcome.applied()) {
        // Whether the meter took a trim whose port was lost after it went out is not known.
        const QString verdict =
            step.outcome.kind == WriteOutcome::Unknown ? QStringLiteral(":") : QStringLiteral(" не принята:");
        finish(QStringLiteral("❌ Подстройка тока остановлена: %1 (%2)%3 %4")
                   .arg(what.toLower(), milliamperes_text(fixed), verdict, step.outcome.reason));
        return;
    }
    const QString line = QStringLiteral("✅ %1 (%2): амперметр показывал %3, прибор принял")
                             .arg(what, milliamperes_text(fixed), milliamperes_text(*reading));
    say(line);
    summary_lines_ << line;
    if (point_ == Point::Zero)
        fix_point(Point::Gain);
    else
        finish(QStringLiteral("✅ Подстройка тока 4–20 мА завершена"));
}

void TrimDialog::finish(const QString &line)
{
    point_ = Point::Over;
    say(line);
    summary_lines_ << line;
    end_fixed_current();
    prompt_->clear();
    reading_entry_->setEnabled(false);
    send_->setEnabled(false);
    summary_->setText(summary_lines_.join(QLatin1Char('\n')));
}
