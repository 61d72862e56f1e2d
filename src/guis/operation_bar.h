#pragma once

#include <QPointer>
#include <QWidget>

class PortSession;
class QLabel;
class QProgressBar;
class QPushButton;

// What a port is busy with, while a long operation runs on it: the
// operation's title and its step, a progress bar and «Отмена», which ends it
// before its next transaction. Hidden otherwise.
class OperationBar : public QWidget {
    Q_OBJECT
public:
    explicit OperationBar(QWidget *parent = nullptr);

    // Shows the operations of this session from now on.
    void watch(PortSession *session);

    QLabel *text_label() const { return text_; }
    QProgressBar *progress_bar() const { return bar_; }
    QPushButton *cancel_button() const { return cancel_; }

private:
    void show_progress(PortSession *session, const QString &title, int done, int steps, const QString &text);

    QPointer<PortSession> shown_;
    QLabel *text_;
    QProgressBar *bar_;
    QPushButton *cancel_;
};
