#include "reports/electromag_report.h"

#include "reports/report_values.h"
#include "utils/number_text.h"
#include "utils/dash.h"

using namespace report;

namespace {

// Sets `text` from a non-empty text of the full read; anything else keeps it.
void fill_text(QString &text, const std::optional<QString> &read)
{
    if (read && !read->isEmpty())
        text = *read;
}

// The live readings as report lines; "—" stands for all of them when there
// are none, and after those written when one cannot be written.
QStringList electromag_live_lines(const LiveReadings &values)
{
    if (values.empty())
        return {dash()};
    const LiveReadingRows readings = electromag_live_reading_rows(values);
    QStringList lines;
    for (const LiveReadingRow &row : readings.rows)
        lines << row.caption + QStringLiteral(": ") + row.value;
    if (!readings.complete)
        lines << dash();
    return lines;
}

QStringList electromag_output_lines(const ElectromagFullData::Outputs &outputs)
{
    const QString unit = unit_text(outputs.unit_code);
    QStringList lines{QStringLiteral("Макс. расход (20 мА): ")
                      + (outputs.max_flow ? format_fixed(*outputs.max_flow, 2) + QLatin1Char(' ') + unit
                                          : dash())};
    if (outputs.min_flow)
        lines << QStringLiteral("Мин. расход (4 мА): %1 %2").arg(format_fixed(*outputs.min_flow, 2), unit);
    const QString pulse_text = outputs.pulse_price_text.value_or(QString());
    lines << QStringLiteral("Цена импульса: ") + (pulse_text.isEmpty() ? dash() : pulse_text);
    return lines;
}

QStringList extra_lines(const ElectromagFullData::Extra &extra)
{
    return {
        QStringLiteral("Время демпфирования: ")
            + (extra.damping_time_text ? *extra.damping_time_text + QStringLiteral(" сек") : dash()),
        QStringLiteral("Направление потока: ")
            + switch_text(extra.flow_direction, QStringLiteral("обратное"), QStringLiteral("прямое")),
        QStringLiteral("Отсечка малых расходов: ")
            + (extra.low_flow_cutoff ? format_fixed(*extra.low_flow_cutoff, 2) + QLatin1Char('%') : dash()),
        QStringLiteral("Диагностика пустой трубы: ")
            + switch_text(extra.empty_pipe_diag, QStringLiteral("вкл"), QStringLiteral("выкл")),
    };
}

} // namespace

ElectromagIdentityTexts electromag_identity_texts(const ElectromagFullData::DeviceInfo &device_info,
                                                  const QString &model)
{
    ElectromagIdentityTexts fresh;
    fresh.model_text = QStringLiteral("Модель: ") + model;
    fill_text(fresh.tag, device_info.tag);
    fill_text(fresh.descriptor, device_info.descriptor);
    fill_text(fresh.long_tag, device_info.long_tag);
    fill_text(fresh.message, device_info.message);
    // As the service screen's entry shows it: the meter's value, with the digits it takes.
    if (device_info.sensor_coeff)
        fresh.sensor_coeff = exact_float_text(*device_info.sensor_coeff, format_general6(*device_info.sensor_coeff));
    return fresh;
}

QString electromag_report_text(const ElectromagIdentityTexts &identity, const ElectromagFullData &data,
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
    lines << electromag_live_lines(data.current_values);
    lines << QString() << QStringLiteral("[Выходные сигналы]");
    lines << electromag_output_lines(data.outputs);
    lines << QString() << QStringLiteral("[Дополнительные параметры]");
    lines << extra_lines(data.extra);
    lines << errors_section(errors);
    return joined_lines(lines);
}
