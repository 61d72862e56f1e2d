#include "reports/report_heading.h"

#include "devices/base_device.h"
#include "devices/device_status.h"
#include "devices/fault_watch.h"
#include "devices/meter_title.h"
#include "devices/response_codes.h"
#include "utils/csv_text.h"
#include "utils/dash.h"
#include "utils/engineer_name.h"


namespace {

// "04.01.2027 20:15:32 (UTC+03:00)".
QString read_time_text(const QDateTime &local)
{
    return QStringLiteral("%1 (UTC%2)").arg(local.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                           utc_offset_text(local.offsetFromUtc()));
}

QString status_text(const std::optional<quint8> &status)
{
    if (!status)
        return QStringLiteral("— (ни один ответ его не содержал)");
    if (*status == 0)
        return QStringLiteral("неисправностей нет");
    return describe_device_status(*status).join(QStringLiteral(", "));
}

} // namespace

ReportHeading heading_of_read(const BaseDevice &device, const FaultWatch &watch)
{
    ReportHeading heading;
    heading.read_at = QDateTime::currentDateTime();
    if (device.journal) {
        heading.meter = meter_title(*device.journal);
        heading.device_id = device.journal->meter.device_id;
    }
    heading.status = watch.status_bits();
    heading.engineer = engineer_name();
    return heading;
}

QString report_with_heading(const QString &body, const ReportHeading &heading)
{
    const QStringList lines{QStringLiteral("[Полное чтение]"),
                            QStringLiteral("Время чтения: ") + read_time_text(heading.read_at),
                            QStringLiteral("Прибор: ") + or_dash(heading.meter),
                            QStringLiteral("ID прибора: ") + or_dash(heading.device_id),
                            QStringLiteral("Состояние прибора: ") + status_text(heading.status),
                            QStringLiteral("Инженер: ") + or_dash(heading.engineer),
                            QString()};
    const quint8 faults = heading.status ? status_fault_bits(*heading.status) : 0;
    return report_with_faults(lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + body, faults);
}
