#include "config/config_restore.h"

#include "devices/electromag_exp_device.h"
#include "devices/range_write.h"
#include "devices/vortex_exp_device.h"
#include "hart/port_session.h"
#include "utils/unit_utils.h"

#include <exception>
#include <stdexcept>

namespace {

// The port's session when the meter is on one.
PortSession *session_of_meter(const ConfigMeter &meter)
{
    return session_of(meter.driver().serial.get());
}

// Whether the user has cancelled the restore under way.
bool cancelled_before_write(const ConfigMeter &meter)
{
    const PortSession *session = session_of_meter(meter);
    return session && session->cancelling();
}

// The value a write sends for a setting: the file's, else what the meter holds.
class Targets {
public:
    Targets(const MeterConfig &file, const MeterConfig &held) : file_(file), held_(held) {}

    std::optional<ConfigValue> find(const QString &key) const
    {
        for (const MeterConfig *config : {&file_, &held_}) {
            const auto it = config->values.find(key);
            if (it != config->values.end())
                return it->second;
        }
        return std::nullopt;
    }
    ConfigValue value(const QString &key) const
    {
        const auto found = find(key);
        if (!found)
            throw std::runtime_error(
                QStringLiteral("нет значения «%1» ни в файле, ни в приборе").arg(key).toStdString());
        return *found;
    }
    QString text(const QString &key) const { return std::get<QString>(value(key).value); }
    int code(const QString &key) const { return std::get<int>(value(key).value); }
    double number(const QString &key) const { return std::get<double>(value(key).value); }
    std::optional<int> unit(const QString &key) const { return value(key).unit_code; }
    std::optional<DayMonthYear> date() const
    {
        const auto found = find(QStringLiteral("date"));
        return found ? std::optional<DayMonthYear>(std::get<DayMonthYear>(found->value)) : std::nullopt;
    }

private:
    const MeterConfig &file_;
    const MeterConfig &held_;
};

// One write of the restore and the values it carries.
struct Step {
    QStringList keys;
    QString label;
    std::function<WriteOutcome(const Targets &)> write;
};

const QString RANGE = QStringLiteral("range");

// Tag, descriptor and date go in one command (18); the message and the long
// tag each in their own.
QList<Step> identity_steps(ConfigMeter &meter)
{
    ElectromagExpDevice *electromag = meter.electromag();
    VortexExpDevice *vortex = meter.vortex();
    const auto tag_block = [electromag, vortex](const Targets &t) {
        const QString tag = t.text("tag");
        const QString descriptor = t.text("descriptor");
        const std::optional<DayMonthYear> date = t.date();
        if (electromag)
            return judge_write(electromag->write_tag_serial(tag, descriptor, date));
        std::optional<PartialDate> parts;
        if (date)
            parts = PartialDate{date->day, date->month, date->year};
        return judge_write(vortex->write_tag_descriptor_date(tag, descriptor, parts));
    };
    return {Step{{"tag", "descriptor", "date"}, QStringLiteral("Тег, дескриптор и дата"), tag_block},
            Step{{"message"}, QStringLiteral("Сообщение"),
                 [electromag, vortex](const Targets &t) {
                     const QString text = t.text("message");
                     return judge_write(electromag ? electromag->write_message(text) : vortex->write_message(text));
                 }},
            Step{{"long_tag"}, QStringLiteral("Длинная метка"), [electromag, vortex](const Targets &t) {
                     const QString text = t.text("long_tag");
                     return judge_write(electromag ? electromag->write_long_tag(text) : vortex->write_long_tag(text));
                 }}};
}

QList<Step> electromag_steps(ConfigMeter &meter)
{
    ElectromagExpDevice &d = *meter.electromag();
    QList<Step> steps = identity_steps(meter);
    steps << Step{{"range_unit", "range_lower", "range_upper"}, RANGE, {}}
          << Step{{"pulse_weight"}, QStringLiteral("Цена импульса"),
                  [&d](const Targets &t) { return judge_write(d.write_pulse_price(t.code("pulse_weight")).response); }}
          << Step{{"flow_direction"}, QStringLiteral("Направление потока"),
                  [&d](const Targets &t) { return judge_write(d.write_flow_direction(t.code("flow_direction"))); }}
          << Step{{"low_flow_cutoff"}, QStringLiteral("Отсечка малых расходов"),
                  [&d](const Targets &t) { return judge_write(d.write_low_flow_cutoff(t.number("low_flow_cutoff"))); }}
          << Step{{"damping"}, QStringLiteral("Демпфирование"),
                  [&d](const Targets &t) { return judge_write(d.write_damping_time(t.code("damping")).response); }}
          << Step{{"empty_pipe_diagnostics"}, QStringLiteral("Диагностика пустой трубы"),
                  [&d](const Targets &t) {
                      return judge_write(d.write_empty_pipe_diag(t.code("empty_pipe_diagnostics") != 0).response);
                  }}
          << Step{{"k_factor"}, QStringLiteral("К-фактор"),
                  [&d](const Targets &t) { return judge_write(d.write_sensor_coeff(t.number("k_factor"))); }};
    return steps;
}

QList<Step> vortex_steps(ConfigMeter &meter)
{
    VortexExpDevice &d = *meter.vortex();
    QList<Step> steps = identity_steps(meter);
    steps << Step{{"measuring_mode"}, QStringLiteral("Режим измерения"),
                  [&d](const Targets &t) { return judge_command(d.write_vortex_mode(t.code("measuring_mode"))); }}
          << Step{{"range_unit", "range_lower", "range_upper"}, RANGE, {}}
          << Step{{"damping"}, QStringLiteral("Демпфирование"),
                  [&d](const Targets &t) { return judge_write(d.write_damping(t.number("damping"))); }}
          << Step{{"liquid_density"}, QStringLiteral("Плотность жидкости"),
                  [&d](const Targets &t) {
                      return judge_command(d.write_liquid_density(t.number("liquid_density"), t.unit("liquid_density")));
                  }}
          << Step{{"gas_density"}, QStringLiteral("Плотность газа"),
                  [&d](const Targets &t) {
                      return judge_command(d.write_gas_density(t.number("gas_density"), t.unit("gas_density")));
                  }}
          << Step{{"gas_pressure"}, QStringLiteral("Давление газа"),
                  [&d](const Targets &t) {
                      return judge_command(d.write_gas_pressure(t.number("gas_pressure"), t.unit("gas_pressure")));
                  }}
          << Step{{"gas_temperature"}, QStringLiteral("Температура газа"),
                  [&d](const Targets &t) {
                      return judge_command(
                          d.write_gas_temperature(t.number("gas_temperature"), t.unit("gas_temperature")));
                  }};
    return steps;
}

QString what_failed(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

QStringList RestorePlan::lines() const
{
    QStringList out;
    for (const ConfigRow &row : writes)
        out << QStringLiteral("   • %1: %2 → %3").arg(row.setting->label, row.meter_text(), row.file_text());
    if (other_meter && !withheld.isEmpty()) {
        QStringList labels;
        for (const ConfigRow &row : withheld)
            labels << row.setting->label;
        out << QStringLiteral("ℹ️ Не записываются (другой прибор): %1").arg(labels.join(QStringLiteral(", ")));
    }
    return out;
}

RestorePlan plan_restore(const MeterConfig &file, const ConfigMeterInfo &meter, const ConfigComparison &comparison)
{
    RestorePlan plan;
    plan.other_meter = file.meter.device_id != meter.device_id;
    for (const ConfigRow &row : comparison.rows_in(ConfigRow::Differs)) {
        if (plan.other_meter && row.setting->group != ConfigGroup::Configuration)
            plan.withheld << row;
        else
            plan.writes << row;
    }
    return plan;
}

RestoreWrites write_restore_plan(ConfigMeter &meter, const RestorePlan &plan, const MeterConfig &file,
                                 const MeterConfig &held, const LineSink &say, const std::function<void()> &wait)
{
    const Targets targets(file, held);
    const QList<Step> steps = meter.vortex() ? vortex_steps(meter) : electromag_steps(meter);
    RestoreWrites done;
    bool mode_failed = false;
    // The writes' progress, in values, within the restore's operation.
    std::optional<PortSession::Operation> writing;
    if (PortSession *session = session_of_meter(meter))
        writing.emplace(*session, QString(), int(plan.writes.size()));
    for (const Step &step : steps) {
        QList<ConfigRow> rows;
        for (const ConfigRow &row : plan.writes)
            if (step.keys.contains(row.setting->key))
                rows << row;
        if (rows.isEmpty())
            continue;

        const auto took = [&](const WriteOutcome &outcome, const QString &label) {
            if (!outcome.applied()) {
                say(QStringLiteral("❌ %1: не записано — %2").arg(label, outcome.reason));
                done.failed += int(rows.size());
                return false;
            }
            for (const ConfigRow &row : rows)
                say(QStringLiteral("✅ %1: %2 → %3").arg(row.setting->label, row.meter_text(), row.file_text()));
            if (outcome.kind == WriteOutcome::DoneWithWarning)
                say(QStringLiteral("⚠️ %1: %2").arg(label, outcome.reason));
            done.written += int(rows.size());
            return true;
        };

        const QString shown_label = step.label == RANGE ? QStringLiteral("Диапазон") : step.label;
        if (writing)
            writing->step(done.written + done.failed, QStringLiteral("запись: %1").arg(shown_label));
        try {
            if (cancelled_before_write(meter)) {
                say(QStringLiteral("⚠️ Восстановление прервано: записано %1 из %2")
                        .arg(done.written)
                        .arg(plan.writes.size()));
                throw OperationCancelled{};
            }
            // A step's writes go together: a range unit is never left without its range.
            std::optional<PortSession::Uninterrupted> whole_step;
            if (PortSession *session = session_of_meter(meter))
                whole_step.emplace(*session);
            if (step.label != RANGE) {
                const bool applied = took(step.write(targets), step.label);
                if (step.keys.contains(QStringLiteral("measuring_mode")))
                    mode_failed = !applied;
                continue;
            }
            if (mode_failed) {
                say(QStringLiteral("❌ %1: не записано — режим измерения не записан, а единицы диапазона зависят от него")
                        .arg(shown_label));
                done.failed += int(rows.size());
                continue;
            }
            const int unit = targets.code(QStringLiteral("range_unit"));
            std::optional<int> unit_before;
            if (const auto held_unit = held.values.find(QStringLiteral("range_unit")); held_unit != held.values.end())
                if (const int *code = std::get_if<int>(&held_unit->second.value))
                    unit_before = *code;
            const RangeWrite range = write_range_in_unit(
                meter.driver(), unit, targets.number(QStringLiteral("range_upper")), wait, unit_before);
            if (!range.unit.applied()) {
                took(range.unit, QStringLiteral("Единица диапазона"));
                continue;
            }
            if (took(*range.range, shown_label) && range.unit.kind == WriteOutcome::DoneWithWarning)
                say(QStringLiteral("⚠️ Единица диапазона: %1").arg(range.unit.reason));
            if (range.half_done())
                say(QStringLiteral("⚠️ Единица диапазона сменилась на «%1», а диапазон не записан")
                        .arg(get_unit_name(unit)));
        } catch (const std::exception &e) {
            say(QStringLiteral("❌ %1: не записано — %2").arg(shown_label, what_failed(e)));
            done.failed += int(rows.size());
        }
    }
    return done;
}
