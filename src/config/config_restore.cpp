#include "config/config_restore.h"

#include "config/config_families.h"
#include "hart/port_session.h"

#include <QSet>
#include <algorithm>
#include <exception>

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

QString what_failed(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The comparison's row of a setting.
const ConfigRow *row_of_setting(const QList<ConfigRow> &rows, const ConfigSetting *setting)
{
    for (const ConfigRow &row : rows)
        if (row.setting == setting)
            return &row;
    return nullptr;
}

} // namespace

QStringList RestorePlan::lines() const
{
    QStringList out;
    for (const ConfigRow &row : writes)
        out << QStringLiteral("   • %1: %2 → %3").arg(row.setting->label, row.meter_text(), row.file_text());
    if (!withheld.isEmpty()) {
        QStringList labels;
        for (const ConfigRow &row : withheld)
            labels << row.setting->label;
        out << QStringLiteral("ℹ️ Не записываются (%1): %2")
                   .arg(other_meter ? QStringLiteral("другой прибор") : QStringLiteral("свои у прибора"),
                        labels.join(QStringLiteral(", ")));
    }
    return out;
}

ConfigComparison RestorePlan::written_groups(ConfigComparison comparison) const
{
    comparison.rows.erase(std::remove_if(comparison.rows.begin(), comparison.rows.end(),
                                         [this](const ConfigRow &row) { return !groups.contains(row.setting->group); }),
                          comparison.rows.end());
    return comparison;
}

RestorePlan plan_restore(const MeterConfig &file, const ConfigMeterInfo &meter, const ConfigComparison &comparison,
                         IdentityWrites identity)
{
    RestorePlan plan;
    plan.other_meter = file.meter.device_id != meter.device_id;
    plan.groups << ConfigGroup::Configuration;
    if (identity == IdentityWrites::Every || (identity == IdentityWrites::SameMeter && !plan.other_meter))
        plan.groups << ConfigGroup::Identity;
    if (!plan.other_meter)
        plan.groups << ConfigGroup::Calibration;
    for (const ConfigRow &row : comparison.rows_in(ConfigRow::Differs)) {
        if (plan.groups.contains(row.setting->group))
            plan.writes << row;
        else
            plan.withheld << row;
    }
    const ConfigFamily &family = config_families().at(file.meter.family);
    for (int w = 0; w < family.writes.size(); ++w) {
        RestoreStep step{w, {}, {}};
        for (const int i : family.writes[w].settings) {
            const ConfigSetting *setting = &family.settings[i];
            const ConfigRow *row = row_of_setting(comparison.rows, setting);
            step.carried << (row ? *row : ConfigRow{setting, std::nullopt, std::nullopt, ConfigRow::NotInFile});
            if (const ConfigRow *written = row_of_setting(plan.writes, setting))
                step.written << *written;
        }
        if (!step.written.isEmpty())
            plan.steps << step;
    }
    return plan;
}

namespace {

// The journal's words for one write of a restore: the values that differ,
// as the meter had them and as the file gives them.
JournalNote restore_note(const QString &label, const QList<ConfigRow> &rows)
{
    QStringList before;
    QStringList after;
    for (const ConfigRow &row : rows) {
        before << row.meter_text();
        after << row.file_text();
    }
    return {QStringLiteral("Восстановление из файла"), label, before.join(QStringLiteral("; ")),
            after.join(QStringLiteral("; "))};
}

} // namespace

RestoreWrites write_restore_plan(ConfigMeter &meter, const RestorePlan &plan, const LineSink &say,
                                 const UnitChangeWait &wait)
{
    const ConfigFamily &family = config_families().at(meter.family());
    RestoreWrites done;
    QSet<int> refused;   // the family's writes the meter refused
    // The writes' progress, in values, within the restore's operation.
    std::optional<PortSession::Operation> writing;
    if (PortSession *session = session_of_meter(meter))
        writing.emplace(*session, QString(), int(plan.writes.size()));
    for (const RestoreStep &step : plan.steps) {
        const ConfigWrite &write = family.writes.at(step.write);
        const QList<ConfigRow> &rows = step.written;
        const auto failed = [&](const QString &label, const QString &reason) {
            say(QStringLiteral("❌ %1: не записано — %2").arg(label, reason));
            done.failed += int(rows.size());
        };
        // A lost port: the write under way may have been taken, the later ones are not sent.
        const auto lost = [&](const QString &label, const WriteOutcome &outcome) {
            say(QStringLiteral("%1 %2: %3")
                    .arg(outcome.kind == WriteOutcome::Unknown ? QStringLiteral("⚠️") : QStringLiteral("❌"), label,
                         outcome.reason));
            done.failed += int(rows.size());
        };

        if (writing)
            writing->step(done.written + done.failed, QStringLiteral("запись: %1").arg(write.label));
        try {
            if (cancelled_before_write(meter)) {
                say(QStringLiteral("⚠️ Восстановление прервано: записано %1 из %2")
                        .arg(done.written)
                        .arg(plan.writes.size()));
                throw OperationCancelled{};
            }
            if (!write.refused_after_previous.isEmpty() && refused.contains(step.write - 1)) {
                failed(write.label, write.refused_after_previous);
                continue;
            }
            // A write's commands go together: a range unit is never left without its range.
            std::optional<PortSession::Uninterrupted> whole_write;
            if (PortSession *session = session_of_meter(meter))
                whole_write.emplace(*session);
            const JournalNoteScope noted(meter.driver().journal_note, restore_note(write.label, rows));
            const WriteReport report = write.write(meter.driver(), WriteValues(step.carried), wait);
            const QString label = report.part.isEmpty() ? write.label : report.part;
            if (report.outcome.kind == WriteOutcome::Unknown || report.outcome.kind == WriteOutcome::NotSent) {
                lost(label, report.outcome);
            } else if (!report.outcome.applied()) {
                failed(label, report.outcome.reason);
                refused << step.write;
            } else {
                for (const ConfigRow &row : rows)
                    say(QStringLiteral("✅ %1: %2 → %3").arg(row.setting->label, row.meter_text(), row.file_text()));
                if (report.outcome.kind == WriteOutcome::DoneWithWarning)
                    say(QStringLiteral("⚠️ %1: %2").arg(label, report.outcome.reason));
                done.written += int(rows.size());
            }
            for (const QString &note : report.notes)
                say(note);
        } catch (const std::exception &e) {
            failed(write.label, what_failed(e));
        }
    }
    return done;
}
