#include "reports/electromag_report.h"

#include "reports/report_values.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

using namespace report;

namespace {

// A text of the identity block: a non-empty text replaces the fresh "—".
QString entry_text(const QVariantMap &device_info, const QString &key)
{
    const auto value = value_of(device_info, key);
    const QString text = value ? value->toString() : QString();
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// The live readings. A value that cannot be written (no number, no unit code)
// ends the list with "—".
QStringList live_lines(const QVariantMap &values)
{
    if (values.isEmpty())
        return {QStringLiteral("—")};
    struct Reading {
        const char *caption;
        const char *key;
        const char *unit_key;   // nullptr: milliamperes
    };
    static const Reading READINGS[] = {
        {"Текущий расход", "pv", "pv_unit"},
        {"Объём прямого потока", "tv", "tv_unit"},
        {"Объём обратного потока", "qv", "qv_unit"},
        {"Разница накопленных объёмов", "sv", "sv_unit"},
        {"Ток", "current", nullptr},
    };
    QStringList lines;
    for (const Reading &r : READINGS) {
        if (!value_of(values, r.key))
            continue;
        const auto number = number_of(values, r.key);
        const auto unit = r.unit_key ? code_of(values, r.unit_key) : std::nullopt;
        if (!number || (r.unit_key && !unit)) {
            lines << QStringLiteral("—");
            break;
        }
        const QString unit_text = unit ? get_unit_name(*unit) : QStringLiteral("мА");
        lines << QStringLiteral("%1: %2 %3").arg(QString::fromUtf8(r.caption), fixed(*number, 2), unit_text);
    }
    return lines;
}

QStringList output_lines(const QVariantMap &outputs)
{
    const QString unit = unit_of(outputs, "unit_code");
    const auto max_flow = number_of(outputs, "max_flow");
    QStringList lines{QStringLiteral("Макс. расход (20 мА): ")
                      + (max_flow ? fixed(*max_flow, 2) + QLatin1Char(' ') + unit : QStringLiteral("—"))};
    if (const auto min_flow = number_of(outputs, "min_flow"))
        lines << QStringLiteral("Мин. расход (4 мА): %1 %2").arg(fixed(*min_flow, 2), unit);
    const auto pulse = value_of(outputs, "pulse_price_text");
    const QString pulse_text = pulse ? pulse->toString() : QString();
    lines << QStringLiteral("Цена импульса: ") + (pulse_text.isEmpty() ? QStringLiteral("—") : pulse_text);
    return lines;
}

// A two-way switch: code 1 is `one`, any other code `other`, "—" without a value.
QString switch_text(const QVariantMap &extra, const QString &key, const QString &one, const QString &other)
{
    if (!value_of(extra, key))
        return QStringLiteral("—");
    return code_of(extra, key) == 1 ? one : other;
}

QStringList extra_lines(const QVariantMap &extra)
{
    const auto damping = value_of(extra, "damping_time_text");
    const auto cutoff = number_of(extra, "low_flow_cutoff");
    return {
        QStringLiteral("Время демпфирования: ")
            + (damping ? damping->toString() + QStringLiteral(" сек") : QStringLiteral("—")),
        QStringLiteral("Направление потока: ") + switch_text(extra, "flow_direction", "обратное", "прямое"),
        QStringLiteral("Отсечка малых расходов: ") + (cutoff ? fixed(*cutoff, 2) + QLatin1Char('%') : QStringLiteral("—")),
        QStringLiteral("Диагностика пустой трубы: ") + switch_text(extra, "empty_pipe_diag", "вкл", "выкл"),
    };
}

} // namespace

ElectromagIdentityTexts electromag_identity_texts(const QVariantMap &device_info, const QString &model)
{
    ElectromagIdentityTexts texts;
    texts.model_text = QStringLiteral("Модель: ") + model;
    texts.tag = entry_text(device_info, "tag");
    texts.descriptor = entry_text(device_info, "descriptor");
    texts.long_tag = entry_text(device_info, "long_tag");
    texts.message = entry_text(device_info, "message");
    if (const auto coeff = number_of(device_info, "sensor_coeff"))
        texts.sensor_coeff = format_general6(*coeff);
    else if (const auto value = value_of(device_info, "sensor_coeff"))
        texts.sensor_coeff = value->toString();
    return texts;
}

QString electromag_report_text(const ElectromagIdentityTexts &identity, const QVariantMap &data,
                               const QStringList &errors)
{
    QStringList lines{QStringLiteral("[Информация о приборе]"),
                      identity.model_text,
                      QStringLiteral("Тег (позиция): ") + identity.tag,
                      QStringLiteral("Дескриптор (зав№): ") + identity.descriptor,
                      QStringLiteral("Длинная метка: ") + identity.long_tag,
                      QStringLiteral("Сообщение: ") + identity.message,
                      QStringLiteral("К-фактор: ") + identity.sensor_coeff,
                      QString(),
                      QStringLiteral("[Показания прибора]")};
    lines << live_lines(data.value("current_values").toMap());
    lines << QString() << QStringLiteral("[Выходные сигналы]");
    lines << output_lines(data.value("outputs").toMap());
    lines << QString() << QStringLiteral("[Дополнительные параметры]");
    lines << extra_lines(data.value("extra").toMap());
    lines << errors_section(errors);
    return joined_lines(lines);
}
