#include "app/headless_meter.h"

#include "app/exit_status.h"
#include "devices/electromag_device.h"

#include <cstdio>

std::variant<FoundMeter, HeadlessOutcome> find_meter_on_port(const QString &port, const LinkOpener &open_link)
{
    std::shared_ptr<SerialLink> link;
    try {
        link = open_link(port);
    } catch (const std::exception &e) {
        // The link's message already names the port, with the system's reason.
        return HeadlessOutcome{EXIT_FAILED, QString::fromUtf8(e.what())};
    }
    ElectromagDevice probe(nullptr, std::nullopt, link);
    const auto id = probe.identify_device();
    if (!id)
        return HeadlessOutcome{EXIT_FAILED,
                               QStringLiteral("прибор не отвечает на порту %1 (адреса опроса 0…15)").arg(port)};
    return FoundMeter{*id, driver_class_for(id->device_id), link, probe.address};
}

void print_error_line(const QString &line)
{
    std::fprintf(stderr, "tarvolen: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
