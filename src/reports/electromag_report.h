#pragma once

#include "devices/full_read_records.h"
#include "reports/live_reading_rows.h"
#include "utils/dash.h"

#include <QString>
#include <QStringList>

// The texts of the electromagnetic service screen's identity block, as shown:
// the model line with its "Модель: " prefix and the five entries' texts.
struct ElectromagIdentityTexts {
    QString model_text = QStringLiteral("Модель: ") + dash();
    QString tag = dash();
    QString descriptor = dash();
    QString long_tag = dash();
    QString message = dash();
    QString sensor_coeff = dash();
};

// The identity block after a full read filled it: each text of
// `device_info` (tag, descriptor, long tag, message) and the sensor
// coefficient in the 6-digit general format (more digits where the meter's
// value needs them), "—" for what the read did not
// give or gave empty. The model comes from detection, since the full read
// does not read it.
ElectromagIdentityTexts electromag_identity_texts(const ElectromagFullData::DeviceInfo &device_info,
                                                  const QString &model);

// The electromagnetic full-read report: the identity texts as the screen shows
// them, then live readings, outputs and extra parameters from the full read's
// `data`, then the read errors, if any. Every line ends with "\n".
QString electromag_report_text(const ElectromagIdentityTexts &identity, const ElectromagFullData &data,
                               const QStringList &errors);
