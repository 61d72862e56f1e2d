#pragma once

#include <QGroupBox>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

// Where a block's buttons stand in its header row: right after the title
// (`first_gap` pixels after it, `gap` between buttons), or together at the
// right end of the row (`gap` between them, `first_gap` from the end).
struct HeaderButtons {
    enum Place { AfterTitle, RightEnd };
    Place place = AfterTitle;
    int first_gap = 8;
    int gap = 8;
};

// One parameter block of a screen: a bordered box without a caption whose
// first row holds the title in bold and the block's buttons, and below it a
// grid of label, field and unit text.
class BlockFrame : public QGroupBox {
    Q_OBJECT
public:
    BlockFrame(const QString &title, HeaderButtons buttons, QWidget *parent = nullptr);

    // A header button, placed after those added before it.
    QPushButton *add_button(const QString &text);

    // The grid below the header, 16 px in from the sides, 10 px below the
    // header and above the bottom, 4 px above and below each row.
    QGridLayout *grid() const { return grid_; }

    // A row of the grid: the label (the field's buddy), the field and, when
    // given, a unit text beside it. Returns the label.
    QLabel *add_row(const QString &label, QWidget *field, const QString &unit = QString());
    // A row whose field has another control right beside it, in the same cell.
    QLabel *add_row(const QString &label, QWidget *field, QWidget *beside);

private:
    int next_row() const;
    QLabel *add_label(const QString &label, QWidget *field, int row);

    QHBoxLayout *header_;
    QGridLayout *grid_;
    HeaderButtons buttons_;
    int button_count_ = 0;
};
