#pragma once

class QWidget;

// The window icon for the program and for `window`; a missing or unreadable
// file leaves the platform's icon, without a word.
void set_program_icon(QWidget *window);
