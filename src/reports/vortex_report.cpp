#include "reports/vortex_report.h"

#include "devices/vortex_modes.h"
#include "reports/report_values.h"
#include "utils/number_text.h"

using namespace report;

namespace {

// The key's text, "—" when it is absent (an empty text stays empty).
QString text_or_dash(const QVariantMap &record, const QString &key)
{
    const auto value = value_of(record, key);
    return value ? value->toString() : QStringLiteral("—");
}

QStringList identity_lines(const QVariantMap &info)
{
    const auto model = value_of(info, "model");
    QString descriptor = value_of(info, "descriptor").value_or(QVariant()).toString();
    if (descriptor.isEmpty()) {
        const auto serial = code_of(info, "serial_number");
        descriptor = serial ? QString::number(*serial) : QStringLiteral("—");
    }
    return {
        QStringLiteral("[Информация о приборе]"),
        QStringLiteral("Модель: ") + (model ? model->toString() : QStringLiteral("Кредан-А")),
        QStringLiteral("Тег (позиция): ") + text_or_dash(info, "tag"),
        QStringLiteral("Дескриптор (зав№): ") + descriptor,
        QStringLiteral("Длинная метка: ") + text_or_dash(info, "long_tag"),
        QStringLiteral("Сообщение: ") + text_or_dash(info, "message"),
        QStringLiteral("Дата (Cmd13): ") + text_or_dash(info, "date"),
    };
}

QStringList live_lines(const QVariantMap &values)
{
    if (values.isEmpty())
        return {QStringLiteral("—")};
    const auto three_decimals = [&](const char *key) { return fixed(number_of(values, key).value_or(0), 3); };
    return {
        QStringLiteral("Текущий расход (PV): %1 %2").arg(three_decimals("pv"), unit_of(values, "pv_unit")),
        QStringLiteral("Накопленный расход (TV): %1 %2").arg(three_decimals("tv"), unit_of(values, "tv_unit")),
        QStringLiteral("Процент от шкалы (SV): %1 %2").arg(three_decimals("sv"), unit_of(values, "sv_unit")),
        QStringLiteral("Ток: %1 мА").arg(three_decimals("current")),
    };
}

QStringList output_lines(const QVariantMap &outputs)
{
    const auto two_decimals = [&](const char *key) {
        const auto number = number_of(outputs, key);
        return number ? fixed(*number, 2) : QStringLiteral("—");
    };
    const QString unit = unit_of(outputs, "unit_code");
    return {
        QStringLiteral("Мин. расход (4 мА): %1 %2").arg(two_decimals("min_flow"), unit),
        QStringLiteral("Макс. расход (20 мА): %1 %2").arg(two_decimals("max_flow"), unit),
        QStringLiteral("Время демпфирования: %1 сек").arg(two_decimals("avg_damping")),
    };
}

QString mode_text(const QVariantMap &media)
{
    if (!value_of(media, "vortex_mode"))
        return QStringLiteral("—");
    if (const auto code = code_of(media, "vortex_mode")) {
        const auto it = vortex_mode_labels().find(*code);
        return it != vortex_mode_labels().end() ? it->second : QString::number(*code);
    }
    return media.value("vortex_mode").toString();
}

QStringList media_lines(const QVariantMap &media)
{
    QStringList lines{QStringLiteral("Режим измерения: ") + mode_text(media)};
    struct Medium {
        const char *caption;
        const char *key;
        const char *unit_key;
    };
    static const Medium MEDIUM[] = {
        {"Плотность жидкости", "liquid_density", "liquid_density_unit"},
        {"Плотность газа", "gas_density", "gas_density_unit"},
        {"Давление газа", "gas_press", "gas_press_unit"},
        {"Температура газа", "gas_temperature", "gas_temperature_unit"},
    };
    for (const Medium &m : MEDIUM) {
        if (!value_of(media, m.key))
            continue;
        const auto number = number_of(media, m.key);
        lines << QStringLiteral("%1: %2 %3")
                     .arg(QString::fromUtf8(m.caption),
                          number ? format_general6(*number) : QStringLiteral("—"), unit_of(media, m.unit_key));
    }
    return lines;
}

} // namespace

QString vortex_report_text(const QVariantMap &data, const QStringList &errors)
{
    QStringList lines = identity_lines(data.value("device_info").toMap());
    lines << QString() << QStringLiteral("[Показания прибора]") << live_lines(data.value("current_values").toMap());
    lines << QString() << QStringLiteral("[Выходные сигналы]") << output_lines(data.value("outputs").toMap());
    lines << QString() << QStringLiteral("[Параметры среды]") << media_lines(data.value("media").toMap());
    lines << errors_section(errors);
    return joined_lines(lines);
}
