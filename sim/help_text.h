#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

namespace sim {

// tarvolen-sim's help in Russian: the usage line, the description and each
// option with its value's name, descriptions wrapped to 79 columns.
QString help_text(const QString &description, const QList<QCommandLineOption> &options);

} // namespace sim
