#pragma once

#include <QPlainTextEdit>

// A screen's read-only log: one line per outcome, appended at the end, scrolled
// into view and painted at once, so a line shows before the next blocking
// exchange starts. Never cleared.
//
// The log knows the field device status of the screen's driver's replies: while
// the latest reply within the handler under way has a fault bit, a "✅" line of
// the handler is written with "⚠️" instead, and the handler's first such line
// is followed by "⚠️ Прибор сообщает: {fault bits in words} — результат может
// быть недостоверен".
class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogPane(QWidget *parent = nullptr);

    void append_line(const QString &line);
    void scroll_to_end();

    // At least `lines` lines high and, when `chars` is not 0, that many
    // characters wide; it grows with the space it is given.
    void set_minimum_size_in_chars(int lines, int chars);

    // The status byte of a reply of the screen's driver.
    void note_status(quint8 status);
    // The fault bits of the latest reply within the handler under way; 0 when
    // it has had none yet, and outside a handler.
    quint8 fault_bits() const;

private:
    void put(const QString &line);

    quint8 status_ = 0;
    quint64 status_handler_ = 0;   // the handler the status was heard in
    quint64 caveat_handler_ = 0;   // the handler whose faults have been said
};
