#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The vortex full-read report, all of it from the full read: identity, live
// readings, outputs and medium from `data`, then the read errors, if any.
// Every line ends with "\n".
QString vortex_report_text(const QVariantMap &data, const QStringList &errors);
