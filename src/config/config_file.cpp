#include "config/config_file.h"

#include "utils/system_error.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw ConfigFileError(why.toStdString());
}

[[noreturn]] void damaged(const QString &where, const QString &what)
{
    refuse(QStringLiteral("файл повреждён: %1 — %2").arg(where, what));
}

// A value the file holds that the meter must not be sent: named as the
// screens name it.
[[noreturn]] void unsendable(const ConfigSetting &setting, const QString &where, const QString &why)
{
    refuse(QStringLiteral("«%1» (%2): %3").arg(setting.label, where, why));
}

QJsonValue value_json(const ConfigSetting &setting, const ConfigValue &value)
{
    if (const QString *t = std::get_if<QString>(&value.value))
        return *t;
    if (const int *c = std::get_if<int>(&value.value))
        return QJsonObject{{QStringLiteral("code"), *c}, {QStringLiteral("text"), config_value_text(setting, value)}};
    if (const DayMonthYear *d = std::get_if<DayMonthYear>(&value.value))
        return QJsonObject{{QStringLiteral("day"), d->day}, {QStringLiteral("month"), d->month},
                           {QStringLiteral("year"), d->year}};
    const double number = std::get<double>(value.value);
    QJsonObject out{{QStringLiteral("value"), number}};
    if (value.unit_code) {
        out.insert(QStringLiteral("unit_code"), *value.unit_code);
        out.insert(QStringLiteral("unit"), get_unit_name(*value.unit_code));
    } else if (!setting.fixed_unit.isEmpty()) {
        out.insert(QStringLiteral("unit"), setting.fixed_unit);
    }
    return out;
}

// A whole number from min to max, or the file is damaged.
int whole(const QJsonValue &v, const QString &where, int min, int max)
{
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || d < min || d > max)
        damaged(where, QStringLiteral("нужно целое число от %1 до %2").arg(min).arg(max));
    return int(d);
}

QJsonObject object_at(const QJsonObject &parent, const QString &key, const QString &where)
{
    const QJsonValue v = parent.value(key);
    if (!v.isObject())
        damaged(where, QStringLiteral("нужен объект"));
    return v.toObject();
}

ConfigValue parse_value(const ConfigSetting &setting, const QJsonValue &v, const QString &where)
{
    switch (setting.kind) {
    case ConfigSetting::Text: {
        if (!v.isString())
            damaged(where, QStringLiteral("нужен текст"));
        const QString text = v.toString();
        if (text.size() > setting.max_chars)
            damaged(where, QStringLiteral("длиннее %1 символов, которые хранит прибор").arg(setting.max_chars));
        if (const auto reason = unwritable_text_reason(text, setting.charset))
            damaged(where, *reason);
        return {text, std::nullopt};
    }
    case ConfigSetting::Code: {
        if (!v.isObject())
            damaged(where, QStringLiteral("нужен объект с code"));
        const int code = whole(v.toObject().value(QStringLiteral("code")), where + QStringLiteral(".code"), 0, 255);
        if (setting.known_code && !setting.known_code(code))
            unsendable(setting, where, QStringLiteral("код %1 — такого значения у прибора нет").arg(code));
        return {code, std::nullopt};
    }
    case ConfigSetting::Date: {
        if (!v.isObject())
            damaged(where, QStringLiteral("нужен объект с day, month, year"));
        const QJsonObject o = v.toObject();
        // The meter keeps the year as an offset from 1900 in one byte.
        return {DayMonthYear{whole(o.value(QStringLiteral("day")), where + QStringLiteral(".day"), 0, 255),
                             whole(o.value(QStringLiteral("month")), where + QStringLiteral(".month"), 0, 255),
                             whole(o.value(QStringLiteral("year")), where + QStringLiteral(".year"), 1900, 2155)},
                std::nullopt};
    }
    case ConfigSetting::Number:
        break;
    }
    if (!v.isObject())
        damaged(where, QStringLiteral("нужен объект с value"));
    const QJsonObject o = v.toObject();
    const QJsonValue number = o.value(QStringLiteral("value"));
    if (!number.isDouble())
        damaged(where + QStringLiteral(".value"), QStringLiteral("нужно число"));
    const double d = number.toDouble();
    if (std::abs(d) > double(std::numeric_limits<float>::max()))
        damaged(where + QStringLiteral(".value"), QStringLiteral("число больше, чем хранит прибор"));
    if (setting.refusal)
        if (const auto reason = setting.refusal(d))
            unsendable(setting, where, QStringLiteral("%1 — %2").arg(format_general6(d), *reason));
    std::optional<int> unit;
    if (o.contains(QStringLiteral("unit_code"))) {
        unit = whole(o.value(QStringLiteral("unit_code")), where + QStringLiteral(".unit_code"), 0, 255);
        if (!unit_code_known(*unit))
            unsendable(setting, where, QStringLiteral("код единицы %1 — такой единицы у прибора нет").arg(*unit));
    }
    return {d, unit};
}

QString text_field(const QJsonObject &o, const QString &key, const QString &where)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        damaged(where + QLatin1Char('.') + key, QStringLiteral("нужен текст"));
    return v.toString();
}

} // namespace

QByteArray config_file_bytes(const MeterConfig &config)
{
    const ConfigMeterInfo &m = config.meter;
    QJsonObject root{
        {QStringLiteral("format"), CONFIG_FORMAT},
        {QStringLiteral("version"), CONFIG_FORMAT_VERSION},
        {QStringLiteral("saved_at"), config.saved_at.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("program_version"), config.program_version},
        {QStringLiteral("meter"),
         QJsonObject{{QStringLiteral("family"), family_key(m.family)},
                     {QStringLiteral("model"), m.model},
                     {QStringLiteral("manufacturer_code"), m.manufacturer_code},
                     {QStringLiteral("device_type"), m.device_type},
                     {QStringLiteral("device_id"), device_id_text(m.device_id)},
                     {QStringLiteral("polling_address"), m.polling_address}}},
    };
    for (const ConfigGroup group : {ConfigGroup::Identity, ConfigGroup::Configuration, ConfigGroup::Calibration}) {
        QJsonObject values;
        bool has_settings = false;
        for (const ConfigSetting &setting : config_settings(m.family)) {
            if (setting.group != group)
                continue;
            has_settings = true;
            const auto it = config.values.find(setting.key);
            if (it != config.values.end())
                values.insert(setting.key, value_json(setting, it->second));
        }
        if (has_settings)
            root.insert(config_group_key(group), values);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

MeterConfig parse_config_file(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("файл повреждён: это не JSON (%1, байт %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject() || doc.object().value(QStringLiteral("format")).toString() != CONFIG_FORMAT)
        refuse(QStringLiteral("это не файл конфигурации Tarvolen"));
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    const int v = whole(version, QStringLiteral("version"), 1, 1 << 30);
    if (v > CONFIG_FORMAT_VERSION)
        refuse(QStringLiteral("файл формата %1 записан более новой программой; эта читает формат %2")
                   .arg(v)
                   .arg(CONFIG_FORMAT_VERSION));

    MeterConfig config;
    const QJsonObject meter = object_at(root, QStringLiteral("meter"), QStringLiteral("meter"));
    const QString family = text_field(meter, QStringLiteral("family"), QStringLiteral("meter"));
    const auto cls = family_of_key(family);
    if (!cls)
        damaged(QStringLiteral("meter.family"), QStringLiteral("неизвестный тип прибора «%1»").arg(family));
    config.meter.family = *cls;
    config.meter.model = text_field(meter, QStringLiteral("model"), QStringLiteral("meter"));
    config.meter.manufacturer_code =
        whole(meter.value(QStringLiteral("manufacturer_code")), QStringLiteral("meter.manufacturer_code"), 0, 255);
    config.meter.device_type = text_field(meter, QStringLiteral("device_type"), QStringLiteral("meter"));
    bool id_ok = false;
    const QString id = text_field(meter, QStringLiteral("device_id"), QStringLiteral("meter"));
    config.meter.device_id = id.toUInt(&id_ok, 16);
    if (!id_ok || id.size() != 6)
        damaged(QStringLiteral("meter.device_id"), QStringLiteral("нужны шесть шестнадцатеричных цифр"));
    config.meter.polling_address =
        whole(meter.value(QStringLiteral("polling_address")), QStringLiteral("meter.polling_address"), 0, 63);
    config.saved_at = QDateTime::fromString(root.value(QStringLiteral("saved_at")).toString(), Qt::ISODate);
    config.program_version = root.value(QStringLiteral("program_version")).toString();

    for (const ConfigSetting &setting : config_settings(config.meter.family)) {
        const QString group = config_group_key(setting.group);
        if (!root.contains(group))
            continue;
        const QJsonObject values = object_at(root, group, group);
        if (values.contains(setting.key))
            config.values[setting.key] =
                parse_value(setting, values.value(setting.key), group + QLatin1Char('.') + setting.key);
    }
    return config;
}

MeterConfig load_config_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("не удалось открыть %1: %2").arg(path, russian_error_text(file.errorString())));
    if (file.size() > CONFIG_FILE_MAX_BYTES)
        refuse(QStringLiteral("%1 — не файл конфигурации: больше %2 байт").arg(path).arg(CONFIG_FILE_MAX_BYTES));
    return parse_config_file(file.read(CONFIG_FILE_MAX_BYTES + 1));
}
