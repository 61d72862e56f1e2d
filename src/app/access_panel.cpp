#include "app/access_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QThread>
#include <QTimer>

ServicePassword::Verdict check_stored_password(const QString &typed)
{
    QSettings settings;
    return ServicePassword(settings).check(typed);
}

AccessPanel::AccessPanel(PasswordCheck check_password, QWidget *parent)
    : QWidget(parent), check_password_(std::move(check_password))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The level choice with its spacings in a box of its own, so that hiding
    // it at the lock leaves no gap: the level label then stands where
    // "Уровень доступа:" stood.
    choice_ = new QWidget(this);
    auto *choice = new QHBoxLayout(choice_);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(0);

    label = new QLabel(QStringLiteral("Уровень доступа:"), choice_);
    selector = new QComboBox(choice_);
    selector->addItem(ACCESS_USER, QVariant::fromValue(Level::User));
    selector->addItem(ACCESS_SERVICE, QVariant::fromValue(Level::Service));
    selector->setMinimumContentsLength(14);
    selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(selector);

    password_label = new QLabel(QStringLiteral("Пароль:"), choice_);
    password_entry = new QLineEdit(choice_);
    password_entry->setEchoMode(QLineEdit::Password);
    password_entry->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Room for six digits and one more on each side.
    const QFontMetrics metrics = password_entry->fontMetrics();
    password_entry->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("000000"))
                                  + 2 * metrics.horizontalAdvance(QStringLiteral("0")));
    password_entry->hide();
    password_label->setBuddy(password_entry);
    password_hint = new QLabel(QStringLiteral("пароль не требуется"), choice_);
    password_hint->setStyleSheet(QStringLiteral("color: grey;"));

    // A value label: read as its text, the level, with what it is in its description.
    level_label = new QLabel(this);
    QFont bold(QStringLiteral("Segoe UI"), 9);
    bold.setBold(true);
    level_label->setFont(bold);
    level_label->setAccessibleDescription(QStringLiteral("Уровень доступа"));
    level_label->setContentsMargins(10, 6, 5, 0);
    level_label->hide();

    choice->addSpacing(10);
    choice->addWidget(label);
    choice->addSpacing(5);
    choice->addWidget(selector);
    choice->addSpacing(15);
    choice->addWidget(password_label);
    choice->addSpacing(5);
    choice->addWidget(password_entry);
    choice->addWidget(password_hint);
    row->addWidget(choice_);
    row->addWidget(level_label);

    connect(selector, qOverload<int>(&QComboBox::activated), this, &AccessPanel::on_level_changed);
    connect(password_entry, &QLineEdit::textChanged, this, [this] { verified_ = false; });
}

AccessPanel::Level AccessPanel::chosen_level() const
{
    return locked_ ? locked_level_ : selector->currentData().value<Level>();
}

QString AccessPanel::password() const
{
    return password_entry->text();
}

bool AccessPanel::service_level() const
{
    return chosen_level() == Level::Service && (locked_ || verified_);
}

void AccessPanel::_check_expert_password(std::function<void(const QStringList &refusal)> done)
{
    if (locked_ || chosen_level() != Level::Service || verified_) {
        done({});
        return;
    }
    if (busy())
        return;
    set_busy(checking_, true);
    // Nothing changes what is judged until the verdict is in.
    selector->setEnabled(false);
    password_entry->setReadOnly(true);
    auto verdict = std::make_shared<ServicePassword::Verdict>(ServicePassword::Verdict::Mismatch);
    QThread *worker = QThread::create([check = check_password_, typed = password(), verdict] { *verdict = check(typed); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, verdict, done = std::move(done)] {
        selector->setEnabled(true);
        password_entry->setReadOnly(false);
        const QStringList refusal = judged(*verdict);
        set_busy(checking_, false);
        done(refusal);
    });
    worker->start();
}

QStringList AccessPanel::judged(ServicePassword::Verdict verdict)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (verdict == ServicePassword::Verdict::Match) {
        tries_.record(true, now);
        verified_ = true;
        return {};
    }
    QStringList lines{QStringLiteral("❌ Неверный пароль для уровня «сервисный»")};
    if (verdict == ServicePassword::Verdict::NotSet) {
        lines << QStringLiteral("ℹ️ Сервисный пароль не задан: задайте его командой «tarvolen --set-service-password»");
        return lines;
    }
    if (const int wait = tries_.record(false, now); wait > 0) {
        lines << QStringLiteral("ℹ️ Следующая попытка — через %1 с: до тех пор «▶» недоступна").arg(wait);
        set_busy(waiting_, true);
        QTimer::singleShot(wait * 1000, this, [this] { set_busy(waiting_, false); });
    }
    return lines;
}

void AccessPanel::set_busy(bool &flag, bool on)
{
    const bool was = busy();
    flag = on;
    if (busy() != was)
        emit busy_changed(busy());
}

void AccessPanel::on_level_changed()
{
    if (locked_)
        return;
    verified_ = false;
    if (chosen_level() == Level::Service) {
        password_hint->hide();
        password_entry->show();
        password_entry->setFocus();
    } else {
        password_entry->hide();
        password_entry->clear();
        password_hint->show();
    }
}

void AccessPanel::lock()
{
    if (locked_)
        return;
    locked_level_ = chosen_level();
    locked_ = true;
    for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(selector),
                            static_cast<QWidget *>(password_label), static_cast<QWidget *>(password_entry),
                            static_cast<QWidget *>(password_hint), choice_})
        widget->hide();
    level_label->setText(selector->currentText());
    level_label->show();
}
