#pragma once

#include <QString>

// The name of the engineer who works with the program (the setting
// `engineer/name`, «Инженер» in the main window): the journal of changes
// records it with every write and the full-read report carries it. Empty
// when nobody gave one. Read anew each time, from any thread.
QString engineer_name();
// Keeps `name`, trimmed; an empty name removes the setting.
void remember_engineer_name(const QString &name);
