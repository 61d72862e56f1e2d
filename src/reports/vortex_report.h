#pragma once

#include "devices/full_read_records.h"

#include <QString>
#include <QStringList>

// The vortex full-read report, all of it from the full read: identity, live
// readings, outputs and medium from `data`, then the read errors, if any.
// Every line ends with "\n".
QString vortex_report_text(const VortexFullData &data, const QStringList &errors);
