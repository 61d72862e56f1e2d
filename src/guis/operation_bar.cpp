/*
 * Shows how far a port session's operation has got and lets the user cancel it. watch() connects a
 * session to the bar; shown_ is the one that last reported progress, and cancelling goes to it. A
 * progress report shows the bar, and the end of that session's work or its destruction hides it.
 */
#include "guis/operation_bar.h"

#include "hart/port_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

OperationBar::OperationBar(QWidget *parent)
    : QWidget(parent), text_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Отмена"), this))
{
    auto *row = new QHBoxLayout(this);
    // The text lines up with the labels of the rows above.
    row->setContentsMargins(15, 0, 10, 5);
    row->setSpacing(8);
    row->addWidget(text_, 1);
    row->addWidget(bar_);
    row->addWidget(cancel_);
    bar_->setFixedWidth(bar_->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('0'))));
    bar_->setAccessibleName(QStringLiteral("Ход операции"));
    bar_->setFormat(QStringLiteral("%v из %m"));
    cancel_->setAccessibleDescription(QStringLiteral("Прервать операцию перед следующим обменом с прибором"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (shown_)
            shown_->cancel();
        // One request is enough; show_progress() enables the button again for another session or
        // once the bar has been hidden.
        cancel_->setEnabled(false);
        text_->setText(text_->text() + QStringLiteral(" — прерывается…"));
    });
    hide();
}

void OperationBar::watch(PortSession *session)
{
    connect(session, &PortSession::progress, this,
            [this, session](const QString &title, int done, int steps, const QString &text) {
                show_progress(session, title, done, steps, text);
            });
    connect(session, &PortSession::busy_changed, this, [this, session](bool busy) {
        // Another watched session going idle must not hide the progress of the one on show.
        if (!busy && session == shown_)
            hide();
    });
    // A port given up at the end of its operation (a cancelled connect) says no more.
    connect(session, &QObject::destroyed, this, [this, session] {
        // A QPointer already reads null when destroyed is emitted, so null has to count as a match
        // too.
        if (shown_.isNull() || shown_.data() == session)
            hide();
    });
}

void OperationBar::show_progress(PortSession *session, const QString &title, int done, int steps,
                                 const QString &text)
{
    if (shown_ != session || isHidden())
        cancel_->setEnabled(true);
    shown_ = session;
    text_->setText(text.isEmpty() ? QStringLiteral("%1…").arg(title) : QStringLiteral("%1: %2").arg(title, text));
    text_->setAccessibleName(text_->text());
    // With 0 steps the range is 0 to 0, which QProgressBar shows as a busy indicator.
    bar_->setRange(0, steps);
    bar_->setValue(done);
    if (session->cancel_requested())
        cancel_->setEnabled(false);
    show();
}
