#pragma once

#include <QPlainTextEdit>

// A screen's read-only log: one line per outcome, appended at the end, scrolled
// into view and painted at once, so a line shows before the next blocking
// exchange starts. Never cleared.
class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogPane(QWidget *parent = nullptr);

    void append_line(const QString &line);
    void scroll_to_end();

    // At least `lines` lines high and, when `chars` is not 0, that many
    // characters wide; it grows with the space it is given.
    void set_minimum_size_in_chars(int lines, int chars);
};
