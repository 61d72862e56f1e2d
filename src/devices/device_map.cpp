/*
 * Answers questions about a device type code (label, picture, family) from the models listed in
 * the meter families' table. by_type_code builds a map from those rows on each call, and the
 * lookups search it, falling back to a text with the code or to the generic family. The same table
 * supplies the driver factory and the title of a family, so this code names no family but the
 * generic fallback.
 */
#include "devices/device_map.h"

#include "devices/meter_families.h"

namespace {

// Every model of every family, as `field` of the model.
template <class Value, class Field>
std::map<QString, Value> by_type_code(Field field)
{
    // emplace keeps the first entry, so if two models share a type code, the one met first in row
    // order wins. A model for which `field` gives nothing is left out.
    std::map<QString, Value> map;
    for (const auto &[family, row] : meter_families().rows())
        for (const MeterModel &model : row.models)
            if (const std::optional<Value> value = field(family, model))
                map.emplace(model.type_code, *value);
    return map;
}

} // namespace

std::map<QString, QString> device_id_map()
{
    return by_type_code<QString>([](DriverClass, const MeterModel &m) { return std::optional(m.label); });
}

std::map<QString, QString> device_image_map()
{
    // A model without a picture gets no entry, so a caller can tell it by the missing key and need
    // not test for an empty path.
    return by_type_code<QString>([](DriverClass, const MeterModel &m) {
        return m.picture.isEmpty() ? std::nullopt : std::optional(m.picture);
    });
}

std::map<QString, DriverClass> DEVICE_CLASS_BY_ID()
{
    return by_type_code<DriverClass>([](DriverClass family, const MeterModel &) { return std::optional(family); });
}

QString model_label(const QString &device_id)
{
    // The map is returned by value, so it must be held in a local for the iterator to stay valid.
    const std::map<QString, QString> labels = device_id_map();
    const auto it = labels.find(device_id);
    return it != labels.end() ? it->second : QStringLiteral("ID %1").arg(device_id);
}

QString model_label(const DeviceIdentity &identity)
{
    // Asks the map directly because model_label of a code returns a text even for an unknown one.
    if (device_id_map().count(identity.device_id))
        return model_label(identity.device_id);
    return QStringLiteral("Прибор HART (%1)").arg(hart_device_codes(identity));
}

QString hart_device_codes(const DeviceIdentity &identity)
{
    // HART 6 and 7 name the type in two bytes; HART 5 in one, after the maker's.
    const QString type = identity.expanded_device_type
                             ? QStringLiteral("%1").arg(*identity.expanded_device_type, 4, 16, QLatin1Char('0'))
                             : identity.device_id.right(2);
    // Widths are minimums padded with zeros: maker 0x26 with expanded type 0x2603 gives "0x26" and
    // "0x2603". Without an expanded type, a device_id of "1A05" gives "0x05".
    QString codes = QStringLiteral("изготовитель 0x%1, тип 0x%2")
                        .arg(identity.manufacturer_code, 2, 16, QLatin1Char('0'))
                        .arg(type.toUpper());
    // Revision 0 means not known, so the HART part is dropped.
    if (identity.universal_revision > 0)
        codes += QStringLiteral(", HART %1").arg(identity.universal_revision);
    return codes;
}

DriverClass driver_class_for(const QString &device_id)
{
    const std::map<QString, DriverClass> classes = DEVICE_CLASS_BY_ID();
    const auto it = classes.find(device_id);
    // Falling back to Generic means an unlisted code still gets a family.
    return it != classes.end() ? it->second : DriverClass::Generic;
}

std::unique_ptr<BaseDevice> make_driver(DriverClass cls, std::optional<QByteArray> address,
                                        std::shared_ptr<HartLink> serial_conn, LogCallback log_callback)
{
    // The family's row supplies the factory, so a further family needs a row and no new branch
    // here.
    return meter_families().at(cls).user_driver(std::move(address), std::move(serial_conn),
                                                std::move(log_callback));
}

QString family_title(DriverClass family)
{
    return meter_families().at(family).title;
}

QString device_id_text(quint32 device_id)
{
    // Short ids are padded, so 0x1234 becomes "001234"; a value above 0xFFFFFF would show more
    // than six digits.
    return QStringLiteral("%1").arg(device_id, 6, 16, QLatin1Char('0')).toUpper();
}
