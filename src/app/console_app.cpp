#include "app/console_app.h"

#include "devices/device_map.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "hart/qserialport_link.h"
#include "utils/console.h"
#include "utils/unit_utils.h"


namespace {

QString number(double value) { return QString::number(value, 'f', 2); }

void print_identity(const DeviceIdentity &id)
{
    console_print(QStringLiteral("Прибор: %1 (код %2), зав. № %3, адрес опроса %4, длинный адрес %5")
                      .arg(id.model, id.device_id)
                      .arg(id.serial_number)
                      .arg(id.polling_addr)
                      .arg(id.long_addr_hex));
}

void print_readings(BaseDevice &device)
{
    if (const auto range = device.read_settings())
        console_print(QStringLiteral("Диапазон: 0 … %1 %2").arg(number(range->max_flow), get_unit_name(range->unit_code)));
    if (const auto v = device.read_command_3()) {
        console_print(QStringLiteral("Ток: %1 мА").arg(number(v->current)));
        console_print(QStringLiteral("PV: %1 %2").arg(number(v->pv), get_unit_name(v->pv_unit)));
        console_print(QStringLiteral("SV: %1 %2").arg(number(v->sv), get_unit_name(v->sv_unit)));
        console_print(QStringLiteral("TV: %1 %2").arg(number(v->tv), get_unit_name(v->tv_unit)));
        console_print(QStringLiteral("QV: %1 %2").arg(number(v->qv), get_unit_name(v->qv_unit)));
    }
}

// A full-read value as text: "—" for a value the instrument did not give.
QString shown(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("—");
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << shown(item);
        return parts.join(", ");
    }
    return value.toString();
}

void print_full_read(const FullReadResult &result)
{
    for (auto block = result.data.begin(); block != result.data.end(); ++block) {
        console_print(QStringLiteral("[%1]").arg(block.key()));
        const QVariantMap values = block.value().toMap();
        for (auto it = values.begin(); it != values.end(); ++it)
            console_print(QStringLiteral("  %1 = %2").arg(it.key(), shown(it.value())));
    }
    for (const QString &error : result.errors)
        console_print(QStringLiteral("❌ %1").arg(error));
}

} // namespace

int run_console_app(const QString &port, bool service)
{
    if (port.isEmpty()) {
        const QStringList ports = list_serial_ports();
        console_print(ports.isEmpty() ? QStringLiteral("Последовательные порты не найдены.")
                                      : QStringLiteral("Последовательные порты: %1").arg(ports.join(", ")));
        console_print(QStringLiteral("Подключение: tarvolen --console --port ИМЯ [--service]"));
        return 0;
    }

    std::shared_ptr<SerialLink> link;
    try {
        link = std::make_shared<QSerialPortLink>(port);
    } catch (const LinkError &e) {
        console_print(QStringLiteral("❌ %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    ElectromagDevice probe(nullptr, std::nullopt, link);
    const auto id = probe.identify_device();
    if (!id) {
        console_print(QStringLiteral("❌ Прибор не отвечает ни по одному адресу опроса 0…15"));
        return 1;
    }
    print_identity(*id);
    const DriverClass cls = driver_class_for(id->device_id);
    const auto device = make_driver(cls, nullptr, probe.address, link);
    print_readings(*device);

    if (service) {
        if (cls == DriverClass::Vortex)
            print_full_read(VortexExpDevice(nullptr, probe.address, link).read_all_data());
        else
            print_full_read(ElectromagExpDevice(nullptr, probe.address, link).read_all_data());
    }
    return 0;
}
