#include "app/connection_log.h"

#include "guis/log_pane.h"
#include "utils/main_thread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ConnectionLog::ConnectionLog(QWidget *parent) : QGroupBox(parent)
{
    auto *inner = new QVBoxLayout(this);
    inner->setContentsMargins(6, 6, 6, 6);
    // The title and the button share a row: folded, the log is that row alone.
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Лог подключения"), this));
    header->addStretch(1);
    fold_button = new QPushButton(this);
    fold_button->setAccessibleDescription(QStringLiteral("Свернуть или показать лог подключения"));
    header->addWidget(fold_button);
    inner->addLayout(header);
    connect(fold_button, &QPushButton::clicked, this, [this] { fold(!folded()); });
    text = new LogPane(this);
    text->setAccessibleName(QStringLiteral("Лог подключения"));
    const int lines = 8;
    text->setFixedHeight(text->fontMetrics().lineSpacing() * lines + 2 * text->frameWidth()
                         + static_cast<int>(2 * text->document()->documentMargin()));
    inner->addWidget(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fold(false);
    hide();
}

void ConnectionLog::fold(bool folded)
{
    text->setVisible(!folded);
    fold_button->setText(folded ? QStringLiteral("Показать") : QStringLiteral("Свернуть"));
}

bool ConnectionLog::folded() const
{
    return text->isHidden();
}

void ConnectionLog::say(const QString &line)
{
    lines_ << line;
    text->append_line(line);
}

void ConnectionLog::tell(const QStringList &lines)
{
    for (const QString &line : lines)
        say(line);
    fold(false);
    show();
}

void ConnectionLog::clear()
{
    lines_.clear();
    text->clear();
    hide();
}

LogCallback ConnectionLog::frames_callback()
{
    // Told on the port's thread inside each exchange.
    return [log = QPointer<ConnectionLog>(this)](const std::optional<QString> &sent, const QString &received) {
        on_main_thread([log, sent, received] {
            BaseDevice::_default_log(sent, received);
            if (log && log->shown()) {
                log->say(QStringLiteral("📤 ") + sent.value_or(QString()));
                log->say(QStringLiteral("📥 ") + received);
            }
        });
    };
}
