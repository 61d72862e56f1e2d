#pragma once

#include "devices/full_read_records.h"

#include <QString>
#include <QStringList>

// The full-read report of a HART device of no family the program knows:
// `model` (its label with the codes of command 0), then what its universal
// commands gave, then the read errors, if any. Every line ends with "\n".
QString generic_report_text(const QString &model, const GenericFullData &data, const QStringList &errors);
