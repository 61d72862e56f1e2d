#pragma once

class QComboBox;
class QLineEdit;

// Entry and drop-down widths given in characters of the widget's own font.
void set_width_in_chars(QLineEdit *entry, int chars);
void set_width_in_chars(QComboBox *box, int chars);
