#pragma once

#include "devices/full_read_records.h"

#include <QList>
#include <QString>
#include <QStringList>

// The texts of the electromagnetic service screen's identity block, as shown:
// the model line with its "Модель: " prefix and the five entries' texts.
struct ElectromagIdentityTexts {
    QString model_text = QStringLiteral("Модель: —");
    QString tag = QStringLiteral("—");
    QString descriptor = QStringLiteral("—");
    QString long_tag = QStringLiteral("—");
    QString message = QStringLiteral("—");
    QString sensor_coeff = QStringLiteral("—");
};

// The identity texts after a full read filled them: each non-empty text of
// `device_info` (tag, descriptor, long tag, message) and the sensor
// coefficient in the 6-digit general format replace what `shown` holds; the
// rest, model text included, stays.
ElectromagIdentityTexts filled_identity_texts(ElectromagIdentityTexts shown,
                                              const ElectromagFullData::DeviceInfo &device_info);

// The identity block of a freshly opened screen after a full read filled it:
// "—" for what the read did not give. The model comes from detection, since
// the full read does not read it.
ElectromagIdentityTexts electromag_identity_texts(const ElectromagFullData::DeviceInfo &device_info,
                                                  const QString &model);

// One row of the live readings: its caption and its value with the unit.
struct LiveReadingRow {
    QString caption;
    QString value;
};

// The live readings in the screens' order (flow rate, forward total, reverse
// total, their difference, loop current), for the values there. A value
// without its unit code ends the rows there, with `complete` false.
struct LiveReadingRows {
    QList<LiveReadingRow> rows;
    bool complete = true;
};
LiveReadingRows electromag_live_reading_rows(const LiveReadings &values);

// The electromagnetic full-read report: the identity texts as the screen shows
// them, then live readings, outputs and extra parameters from the full read's
// `data`, then the read errors, if any. Every line ends with "\n".
QString electromag_report_text(const ElectromagIdentityTexts &identity, const ElectromagFullData &data,
                               const QStringList &errors);
