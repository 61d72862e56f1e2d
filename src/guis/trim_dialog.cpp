#include "guis/trim_dialog.h"

#include "guis/char_width.h"
#include "guis/guide_page.h"
#include "guis/port_job.h"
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

namespace {

double trim_point_current(bool zero)
{
    return zero ? TRIM_ZERO_CURRENT : TRIM_GAIN_CURRENT;
}

} // namespace

void TrimDialog::begin()
{
    auto step = std::make_shared<Step>();
    start_job(
        this, *device_,
        [current = current_, tell = teller(), step] { fix_point_work(*current, tell, Point::Zero, *step); },
        [this, step] { show_step(*step); });
}

void TrimDialog::fix_point_work(FixedCurrent &current, const Tell &tell, Point point, Step &step)
{
    step.point = point;
    const double fixed = trim_point_current(point == Point::Zero);
    const CurrentStep fixed_step = current.fix(fixed);
    if (!fixed_step.outcome.applied()) {
        finish_work(current, tell,
                    QStringLiteral("❌ Подстройка тока остановлена: %1 не задан: %2")
                        .arg(milliamperes_text(fixed), fixed_step.outcome.reason),
                    step);
        return;
    }
    tell(fixed_current_line(fixed, fixed_step));
}

void TrimDialog::send_reading()
{
    note_activity();
    if (point_ == Point::Over)
        return;
    const Point point = point_;
    const double fixed = trim_point_current(point == Point::Zero);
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
    auto step = std::make_shared<Step>();
    start_job(
        this, *device_,
        [current = current_, tell = teller(), point, fixed, reading = *reading, step] {
            const QString what =
                point == Point::Zero ? QStringLiteral("Подстройка нуля") : QStringLiteral("Подстройка усиления");
            const CurrentStep trimmed = point == Point::Zero ? current->trim_zero(reading) : current->trim_gain(reading);
            if (!trimmed.outcome.applied()) {
                // Whether the meter took a trim whose port was lost after it went out is not known.
                const QString verdict = trimmed.outcome.kind == WriteOutcome::Unknown ? QStringLiteral(":")
                                                                                      : QStringLiteral(" не принята:");
                finish_work(*current, tell,
                            QStringLiteral("❌ Подстройка тока остановлена: %1 (%2)%3 %4")
                                .arg(what.toLower(), milliamperes_text(fixed), verdict, trimmed.outcome.reason),
                            *step);
                return;
            }
            const QString line = QStringLiteral("✅ %1 (%2): амперметр показывал %3, прибор принял")
                                     .arg(what, milliamperes_text(fixed), milliamperes_text(reading));
            tell(line);
            step->summary << line;
            if (point == Point::Zero)
                fix_point_work(*current, tell, Point::Gain, *step);
            else
                finish_work(*current, tell, QStringLiteral("✅ Подстройка тока 4–20 мА завершена"), *step);
        },
        [this, step] { show_step(*step); });
}

void TrimDialog::finish_work(FixedCurrent &current, const Tell &tell, const QString &line, Step &step)
{
    step.point = Point::Over;
    tell(line);
    step.summary << line;
    step.left = end_work(current, tell);
}

void TrimDialog::show_step(const Step &step)
{
    point_ = step.point;
    summary_lines_ << step.summary;
    if (point_ == Point::Over) {
        after_leave(step.left);
        prompt_->clear();
        reading_entry_->setEnabled(false);
        send_->setEnabled(false);
        summary_->setText(summary_lines_.join(QLatin1Char('\n')));
        return;
    }
    prompt_->setText(QStringLiteral("Шаг %1 из 2: ток зафиксирован на %2. Введите, что показывает образцовый "
                                    "амперметр в петле, и нажмите «Отправить показание».")
                         .arg(point_ == Point::Zero ? 1 : 2)
                         .arg(milliamperes_text(trim_point_current(point_ == Point::Zero))));
    reading_entry_->clear();
    reading_entry_->setFocus();
}
