#include "reports/electromag_report.h"

#include "reports/report_values.h"
#include "utils/number_text.h"
#include "utils/unit_utils.h"

using namespace report;

namespace {

// Sets `text` from a non-empty text of the record; anything else keeps it.
void fill_text(QString &text, const QVariantMap &device_info, const QString &key)
{
    const auto value = value_of(device_info, key);
    if (value && !value->toString().isEmpty())
        text = value->toString();
}

// The live readings as report lines; "—" stands for all of them when there
// are none, and after those written when one cannot be written.
QStringList live_lines(const QVariantMap &values)
{
    if (values.isEmpty())
        return {QStringLiteral("—")};
    const LiveReadingRows readings = electromag_live_reading_rows(values);
    QStringList lines;
    for (const LiveReadingRow &row : readings.rows)
        lines << row.caption + QStringLiteral(": ") + row.value;
    if (!readings.complete)
        lines << QStringLiteral("—");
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

ElectromagIdentityTexts filled_identity_texts(ElectromagIdentityTexts shown, const QVariantMap &device_info)
{
    fill_text(shown.tag, device_info, "tag");
    fill_text(shown.descriptor, device_info, "descriptor");
    fill_text(shown.long_tag, device_info, "long_tag");
    fill_text(shown.message, device_info, "message");
    if (const auto coeff = number_of(device_info, "sensor_coeff"))
        shown.sensor_coeff = format_general6(*coeff);
    else if (const auto value = value_of(device_info, "sensor_coeff"))
        shown.sensor_coeff = value->toString();
    return shown;
}

ElectromagIdentityTexts electromag_identity_texts(const QVariantMap &device_info, const QString &model)
{
    ElectromagIdentityTexts fresh;
    fresh.model_text = QStringLiteral("Модель: ") + model;
    return filled_identity_texts(fresh, device_info);
}

LiveReadingRows electromag_live_reading_rows(const QVariantMap &values)
{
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
    LiveReadingRows readings;
    for (const Reading &r : READINGS) {
        if (!value_of(values, r.key))
            continue;
        const auto number = number_of(values, r.key);
        const auto unit = r.unit_key ? code_of(values, r.unit_key) : std::nullopt;
        if (!number || (r.unit_key && !unit)) {
            readings.complete = false;
            break;
        }
        const QString unit_text = unit ? get_unit_name(*unit) : QStringLiteral("мА");
        readings.rows << LiveReadingRow{QString::fromUtf8(r.caption), fixed(*number, 2) + QLatin1Char(' ') + unit_text};
    }
    return readings;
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
