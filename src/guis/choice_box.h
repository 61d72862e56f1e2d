#pragma once

#include <QComboBox>
#include <optional>

// A drop-down whose list the user picks from but cannot type into, while the
// program may show any text in it ("—" before a read, a label outside the
// list). Each choice may carry a code. A text shown together with the code the
// instrument reported keeps that code until the user picks from the list, so
// a label that stands for two codes is written back as it was read.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget *parent = nullptr);

    void set_choices(const QStringList &texts, const QList<int> &codes = {});

    QString text() const;
    void set_text(const QString &text);
    // Shows the text and remembers that it stands for `code`.
    void set_read_value(const QString &text, int code);
    // Shows the text the instrument gave ("—" for an empty one) and remembers it as read.
    void show_read(const QString &text);

    // The code of the text shown: the one it was read with, else the code of
    // the choice with that text; nothing for a text that is neither.
    std::optional<int> code() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<std::pair<QString, int>> read_value_;
};

// The range unit drop-down stands beside the upper range entry without a label
// of its own: its name and description say what it is.
void name_range_unit_box(ChoiceBox *box);
