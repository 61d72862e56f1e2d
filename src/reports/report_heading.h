#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class BaseDevice;
class FaultWatch;

// What a full-read report says of itself before the meter's values: when the
// meter was read, which meter it is (meter_title), the status its replies
// carried during the read, and who read it (engineer_name).
struct ReportHeading {
    QDateTime read_at;              // local time, when the read ended
    QString meter;
    QString device_id;              // six hexadecimal digits
    std::optional<quint8> status;   // every bit any reply set; nothing: no reply carried one
    QString engineer;               // empty: nobody said
};

// The heading of the read `device` has just made, its replies watched by `watch`.
ReportHeading heading_of_read(const BaseDevice &device, const FaultWatch &watch);

// The report: a line first when a reply had a fault bit (report_with_faults),
// then «[Полное чтение]» with the heading's lines, then `body`.
QString report_with_heading(const QString &body, const ReportHeading &heading);
