#include "guis/fixed_current_dialog.h"

#include "devices/base_device.h"
#include "guis/log_pane.h"
#include "guis/port_job.h"
#include "guis/screen_sink.h"
#include "hart/port_session.h"
#include "utils/error_text.h"
#include "utils/whole_setting.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

constexpr SettingBounds IDLE_LIMIT_MIN{1, 240, " мин"};
constexpr int DEFAULT_IDLE_LIMIT_MIN = 10;
constexpr int MS_PER_MINUTE = 60'000;

} // namespace

int loop_idle_limit_min()
{
    return whole_setting(QSettings(), QStringLiteral("loop/idle_limit_min"), IDLE_LIMIT_MIN,
                         DEFAULT_IDLE_LIMIT_MIN);
}

FixedCurrentDialog::FixedCurrentDialog(const QString &title, std::shared_ptr<BaseDevice> device, LogPane *log,
                                       QWidget *parent)
    : QDialog(parent), device_(std::move(device)), log_(log), current_(std::make_shared<FixedCurrent>(*device_, title)),
      pages_(new QStackedWidget(this)),
      confirm_(new QPushButton(QStringLiteral("Понятно, продолжить"), this)), steps_(new QWidget(this)),
      steps_layout_(new QVBoxLayout(steps_)), message_(new QLabel(this)), idle_(new QTimer(this)),
      idle_limit_min_(loop_idle_limit_min())
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);

    auto *warning_page = new QWidget(this);
    auto *warning_layout = new QVBoxLayout(warning_page);
    auto *warning = new QLabel(fixed_current_notice() + QStringLiteral(". Ток петли будет задаваться вручную, "
                                                                        "пока открыто это окно."),
                               warning_page);
    warning->setWordWrap(true);
    warning_layout->addWidget(warning);
    warning_layout->addWidget(confirm_, 0, Qt::AlignLeft);
    warning_layout->addStretch(1);
    steps_layout_->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(warning_page);
    pages_->addWidget(steps_);

    message_->setWordWrap(true);
    message_->setAccessibleDescription(QStringLiteral("Сообщение"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &FixedCurrentDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(message_);
    layout->addWidget(buttons);

    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (log_)
            log_->append_line(fixed_current_notice());
        pages_->setCurrentWidget(steps_);
        note_activity();
        begin();
    });
    idle_->setSingleShot(true);
    idle_->setInterval(idle_limit_min_ * MS_PER_MINUTE);
    connect(idle_, &QTimer::timeout, this, &FixedCurrentDialog::leave_when_idle);
    // No second step starts while the port is busy with one.
    if (PortSession *session = session_of(device_->serial.get()))
        connect(session, &PortSession::busy_changed, this, [this](bool busy) { pages_->setEnabled(!busy); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!closed_)
            end_fixed_current();
    });
}

FixedCurrentDialog::~FixedCurrentDialog()
{
    // A closed dialog has already tried, and said what became of it.
    if (closed_)
        return;
    closed_ = true;
    try {
        // The job holds the meter's state and the log: it goes out without the dialog.
        end_fixed_current();
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

bool FixedCurrentDialog::leave_work(FixedCurrent &current, const Tell &tell)
{
    CurrentStep left;
    try {
        left = current.leave();
    } catch (const std::exception &e) {
        left.outcome.reason = error_text(e);
    }
    if (left.outcome.applied()) {
        tell(fixed_current_left_line());
        return true;
    }
    tell(still_fixed_warning(left.outcome.reason));
    return false;
}

bool FixedCurrentDialog::end_work(FixedCurrent &current, const Tell &tell, const QString &why)
{
    if (!current.may_be_fixed())
        return true;
    if (!why.isEmpty())
        tell(why);
    return leave_work(current, tell);
}

void FixedCurrentDialog::end_fixed_current(const QString &why)
{
    idle_->stop();
    auto left = std::make_shared<bool>(true);
    const Tell tell = teller();
    // Told also once the dialog is gone: its end is then the application's.
    start_job(
        QCoreApplication::instance(), *device_,
        [current = current_, tell, why, left, session = session_of(device_->serial.get())] {
            // A cancel of what else runs on the port (the window closing
            // cancels it) leaves the return to go out.
            std::optional<PortSession::Uninterrupted> whole;
            if (session)
                whole.emplace(*session);
            *left = end_work(*current, tell, why);
        },
        [dialog = QPointer<FixedCurrentDialog>(this), current = current_, tell, left](std::exception_ptr error) {
            if (error && current->may_be_fixed())
                // The port was closed before the return could go out.
                tell(still_fixed_warning(QStringLiteral("порт закрыт")));
            if (dialog)
                dialog->after_leave(*left && !error);
        });
}

void FixedCurrentDialog::leave_now(std::function<void()> left_then)
{
    idle_->stop();
    auto left = std::make_shared<bool>(false);
    start_job(
        this, *device_, [current = current_, tell = teller(), left] { *left = leave_work(*current, tell); },
        [this, left, left_then = std::move(left_then)] {
            after_leave(*left);
            if (*left && left_then)
                left_then();
        });
}

void FixedCurrentDialog::after_leave(bool left)
{
    // Tried again once the operator leaves the dialog alone for the limit.
    if (!left && !closed_)
        idle_->start();
}

void FixedCurrentDialog::reject()
{
    if (!closed_)
        end_fixed_current();
    closed_ = true;
    idle_->stop();
    QDialog::reject();
}

void FixedCurrentDialog::note_activity()
{
    idle_->start();
}

void FixedCurrentDialog::say(const QString &line)
{
    teller()(line);
}

FixedCurrentDialog::Tell FixedCurrentDialog::teller()
{
    const ScreenSink sink(log_, this);
    // The dialog is reached only in the sink's changes, which run while it lives.
    return [sink, this](const QString &line) {
        sink.say(line);
        sink.show([this, line] { show_message(line); });
    };
}

void FixedCurrentDialog::show_message(const QString &line)
{
    message_->setText(line);
    // Once the step's texts are all set, the window grows to hold them.
    QTimer::singleShot(0, this, &FixedCurrentDialog::fit_texts);
}

void FixedCurrentDialog::fit_texts()
{
    // Wrapped texts (a step's prompt, a summary) ask for height by the width
    // they get: taller than the window, they would be cut or drawn over each
    // other. The page of steps lies in a stack whose layout item keeps the
    // height it last asked: told anew, the window's layout gives it what it
    // asks now. The window keeps its width, or grows.
    steps_->updateGeometry();
    pages_->updateGeometry();
    layout()->invalidate();
    const int keep_width = width();
    adjustSize();
    resize(std::max(keep_width, width()), height());
}

// Done on showing, not in the constructor, so that buttons a derived dialog has added by then are
// found too. Push buttons in a QDialog are auto-default, and Enter would press one.
void FixedCurrentDialog::showEvent(QShowEvent *event)
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    QDialog::showEvent(event);
}

void FixedCurrentDialog::leave_when_idle()
{
    end_fixed_current(QStringLiteral("ℹ️ Нет действий оператора %1 мин: ток петли возвращается к измеряемому")
                          .arg(idle_limit_min_));
    closed_ = true;
    idle_->stop();
    QDialog::reject();
}
