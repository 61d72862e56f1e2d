#include "headless/status_command.h"

#include "config/meter_config.h"
#include "devices/device_map.h"
#include "devices/device_status.h"
#include "hart/link_opener.h"
#include "utils/console.h"

HeadlessOutcome headless_status(const QString &port, const LinkOpener &open_link, std::optional<int> address)
{
    auto found = find_meter_on_port(port, open_link, messages_to_stderr, address);
    if (const auto *failed = std::get_if<HeadlessOutcome>(&found))
        return *failed;
    const FoundMeter &meter = std::get<FoundMeter>(found);
    const std::unique_ptr<BaseDevice> driver =
        make_driver(meter.family, meter.address, meter.link, messages_to_stderr);
    driver->read_command_3();
    const std::optional<quint8> status = driver->last_device_status();
    if (!status) {
        meter.session->close();
        return {EXIT_FAILED, QStringLiteral("прибор не сообщил своё состояние")};
    }
    print_result(QStringLiteral("%1, ID %2: %3")
                      .arg(meter.identity.model, device_id_text(meter.identity.serial_number),
                           device_status_line(*status)));
    if (*status & device_status::MORE_STATUS) {
        if (const std::optional<QByteArray> more = driver->read_command_48())
            for (const QString &line : additional_status_lines(decode_additional_status(*more)))
                print_result(line);
        else
            print_result(additional_status_unread_line());
    }
    meter.session->close();
    if (status_reports_fault(*status))
        return {EXIT_DEVICE_FAULT, QStringLiteral("прибор сообщает о неисправности")};
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_status(const OptionValues &values)
{
    const QString port = values.value(QStringLiteral("port"));
    if (port.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("--status требует --port ПОРТ (см. --help)")};
    const auto address = chosen_address(values);
    if (const auto *wrong = std::get_if<HeadlessOutcome>(&address))
        return *wrong;
    return headless_status(port, open_link, std::get<std::optional<int>>(address));
}
