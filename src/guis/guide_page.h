#pragma once

#include <QString>

class QWidget;

// Which page of the user guide tells of a window or a screen: "loop_test"
// stands for guide/loop_test.html. F1 opens the page of the window in front.
void set_guide_page(QWidget *widget, const QString &page);

// The page of `widget`, or of the nearest widget that holds it and has one;
// the guide's contents, "index", when none has.
QString guide_page_of(const QWidget *widget);
