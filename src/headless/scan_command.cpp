#include "headless/scan_command.h"

#include "devices/detection.h"
#include "devices/device_map.h"
#include "utils/console.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

// Another maker's device has no model the program knows: it is «прибор HART».
QString scanned_model(const ScannedMeter &meter)
{
    return meter.family == DriverClass::Generic ? family_title(meter.family) : meter.identity.model;
}

} // namespace

QString scanned_meter_line(const ScannedMeter &meter)
{
    const DeviceIdentity &identity = meter.identity;
    return QStringLiteral("адрес %1: %2 (%3), изготовитель 0x%4, тип %5, ID %6, тег %7")
        .arg(identity.polling_addr)
        .arg(scanned_model(meter), meter.family.key())
        .arg(identity.manufacturer_id, 2, 16, QLatin1Char('0'))
        .arg(identity.device_id, device_id_text(identity.serial_number),
             meter.tag ? QStringLiteral("«%1»").arg(*meter.tag) : QStringLiteral("не прочитан"));
}

QString scanned_meter_json(const ScannedMeter &meter)
{
    const DeviceIdentity &identity = meter.identity;
    QJsonObject object{{QStringLiteral("address"), identity.polling_addr},
                       {QStringLiteral("family"), meter.family.key()},
                       {QStringLiteral("model"), scanned_model(meter)},
                       {QStringLiteral("manufacturer_code"), identity.manufacturer_id},
                       {QStringLiteral("device_type"), identity.device_id},
                       {QStringLiteral("device_id"), device_id_text(identity.serial_number)},
                       {QStringLiteral("tag"), meter.tag ? QJsonValue(*meter.tag) : QJsonValue()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HeadlessOutcome headless_scan(const QString &port, const LinkOpener &open_link, int highest, bool json)
{
    std::shared_ptr<PortSession> session;
    try {
        session = PortSession::open(port, open_link);
    } catch (const std::exception &e) {
        return {EXIT_FAILED, QString::fromUtf8(e.what())};
    }
    const std::shared_ptr<HartLink> link = session->link();
    std::vector<Detection> found;
    scan_loop(link, messages_to_stderr, highest, found);
    for (const Detection &detection : found) {
        const std::unique_ptr<BaseDevice> driver =
            make_driver(detection.driver_class, detection.address, link, messages_to_stderr);
        const ScannedMeter meter{detection.identity, detection.driver_class, driver->read_tag_text()};
        print_result(json ? scanned_meter_json(meter) : scanned_meter_line(meter));
    }
    session->close();
    if (found.empty())
        return {EXIT_FAILED, QStringLiteral("ни один прибор не ответил на порту %1 (адреса опроса 0…%2)")
                                 .arg(port)
                                 .arg(highest)};
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_scan(const OptionValues &values)
{
    const QString port = values.value(QStringLiteral("port"));
    if (port.isEmpty())
        return {EXIT_WRONG_USAGE, QStringLiteral("--scan требует --port ПОРТ (см. --help)")};
    return headless_scan(port, open_link, highest_poll_address(QSettings()), values.is_set(QStringLiteral("json")));
}
