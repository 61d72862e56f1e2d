#include "journal/journal_record.h"

#include "utils/csv_text.h"

#include <QJsonValue>

namespace {

const char *result_key(JournalResult result)
{
    switch (result) {
    case JournalResult::Done:
        return "done";
    case JournalResult::Refused:
        return "refused";
    case JournalResult::Cancelled:
        return "cancelled";
    case JournalResult::NotSent:
        return "not_sent";
    case JournalResult::NoReply:
        break;
    }
    return "no_reply";
}

QJsonObject stamped(const char *type, const QString &id, const QDateTime &utc, int utc_offset_s)
{
    return {{QStringLiteral("type"), QLatin1String(type)},
            {QStringLiteral("id"), id},
            {QStringLiteral("time"), utc.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("utc_offset"), utc_offset_text(utc_offset_s)}};
}

} // namespace

QString old_value_text(const JournalRecord &record)
{
    return record.intent.old_value.value_or(QStringLiteral("не прочитано"));
}

QString outcome_text(const JournalRecord &record)
{
    if (!record.outcome)
        return QStringLiteral("результат неизвестен");
    switch (record.outcome->result) {
    case JournalResult::Done:
        return record.outcome->text.isEmpty() ? QStringLiteral("выполнено")
                                              : QStringLiteral("выполнено: %1").arg(record.outcome->text);
    case JournalResult::Refused:
        return QStringLiteral("отказ: %1").arg(record.outcome->text);
    case JournalResult::Cancelled:
        return QStringLiteral("отменено");
    case JournalResult::NotSent:
        return QStringLiteral("не отправлено: порт пропал");
    case JournalResult::NoReply:
        break;
    }
    return QStringLiteral("нет ответа");
}

bool outcome_done(const JournalRecord &record)
{
    return record.outcome && record.outcome->result == JournalResult::Done;
}

QJsonObject intent_json(const QString &id, const QDateTime &utc, int utc_offset_s, const QString &program_version,
                        const JournalIntent &intent)
{
    QJsonObject o = stamped("intent", id, utc, utc_offset_s);
    o.insert(QStringLiteral("version"), program_version);
    o.insert(QStringLiteral("level"), intent.level);
    o.insert(QStringLiteral("engineer"), intent.engineer);
    o.insert(QStringLiteral("port"), intent.port);
    o.insert(QStringLiteral("meter"), QJsonObject{{QStringLiteral("family"), intent.meter.family},
                                                  {QStringLiteral("model"), intent.meter.model},
                                                  {QStringLiteral("device_id"), intent.meter.device_id},
                                                  {QStringLiteral("tag"), intent.meter.tag},
                                                  {QStringLiteral("polling_address"), intent.meter.polling_address}});
    o.insert(QStringLiteral("operation"), intent.operation);
    o.insert(QStringLiteral("label"), intent.label);
    o.insert(QStringLiteral("old"), intent.old_value ? QJsonValue(*intent.old_value) : QJsonValue());
    o.insert(QStringLiteral("new"), intent.new_value);
    o.insert(QStringLiteral("command"), intent.command);
    return o;
}

QJsonObject outcome_json(const QString &id, const QDateTime &utc, int utc_offset_s, const JournalOutcome &outcome)
{
    QJsonObject o = stamped("outcome", id, utc, utc_offset_s);
    o.insert(QStringLiteral("result"), QLatin1String(result_key(outcome.result)));
    o.insert(QStringLiteral("code"), outcome.code ? QJsonValue(*outcome.code) : QJsonValue());
    o.insert(QStringLiteral("text"), outcome.text);
    return o;
}
