/*
 * Composes the one-line name of a meter; the context overload reads the tag at the moment of the
 * call.
 */
#include "devices/meter_title.h"

QString meter_title(const JournalMeter &meter, const QString &port)
{
    QString title = meter.model;
    // The space comes with the tag, so a meter without one gets no double space.
    if (!meter.tag.isEmpty())
        title += QLatin1Char(' ') + meter.tag;
    return QStringLiteral("%1 · ID %2 · адрес %3 · %4").arg(title, meter.device_id).arg(meter.polling_address).arg(port);
}

QString meter_title(const JournalContext &context)
{
    return meter_title(context.meter, context.port);
}
