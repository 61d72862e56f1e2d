#include "journal/journal_query.h"

#include "journal/journal_reader.h"
#include "utils/csv_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <deque>

QDateTime journal_local_time(const JournalRecord &record)
{
    return record.time.toOffsetFromUtc(record.utc_offset_s);
}

QStringList journal_field_names()
{
    return {QStringLiteral("Время"),         QStringLiteral("Уровень доступа"), QStringLiteral("Инженер"),
            QStringLiteral("Порт"),
            QStringLiteral("Семейство"),     QStringLiteral("Модель"),          QStringLiteral("ID прибора"),
            QStringLiteral("Тег"),           QStringLiteral("Адрес опроса"),    QStringLiteral("Операция"),
            QStringLiteral("Параметр"),      QStringLiteral("Старое значение"), QStringLiteral("Новое значение"),
            QStringLiteral("Команда"),       QStringLiteral("Результат")};
}

QStringList journal_fields(const JournalRecord &record)
{
    const JournalIntent &i = record.intent;
    return {csv_time(journal_local_time(record)),
            i.level,
            i.engineer,
            i.port,
            i.meter.family,
            i.meter.model,
            i.meter.device_id,
            i.meter.tag,
            QString::number(i.meter.polling_address),
            i.operation,
            i.label,
            old_value_text(record),
            i.new_value,
            QString::number(i.command),
            outcome_text(record)};
}

bool journal_matches(const JournalQuery &query, const JournalRecord &record)
{
    if (!query.device_id.isEmpty() && record.intent.meter.device_id.compare(query.device_id, Qt::CaseInsensitive) != 0)
        return false;
    const QDate day = journal_local_time(record).date();
    if ((query.since && day < *query.since) || (query.until && day > *query.until))
        return false;
    if (query.text.isEmpty())
        return true;
    const QStringList fields = journal_fields(record);
    return std::any_of(fields.begin(), fields.end(),
                       [&query](const QString &field) { return field.contains(query.text, Qt::CaseInsensitive); });
}

std::optional<QString> journal_device_id(const QString &typed)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,6}$"));
    if (!hex.match(typed).hasMatch())
        return std::nullopt;
    return typed.toUpper().rightJustified(6, QLatin1Char('0'));
}

JournalSelection newest_matching(const QString &path, const JournalQuery &query, int limit,
                                 const std::function<bool()> &stop)
{
    JournalSelection selection;
    // The newest `limit` so far, oldest at the front.
    std::deque<JournalRecord> newest;
    JournalReader reader(path);
    selection.read = reader.read([&](const JournalRecord &record) {
        if (stop && stop())
            return false;
        if (!journal_matches(query, record))
            return true;
        ++selection.matched;
        newest.push_back(record);
        if (newest.size() > std::size_t(std::max(limit, 0)))
            newest.pop_front();
        return true;
    });
    selection.warnings = reader.warnings();
    selection.newest_first.reserve(int(newest.size()));
    for (auto r = newest.rbegin(); r != newest.rend(); ++r)
        selection.newest_first << std::move(*r);
    return selection;
}

QString marked_outcome_text(const JournalRecord &record)
{
    if (outcome_done(record))
        return outcome_text(record);
    return (record.outcome ? QStringLiteral("❌ ") : QStringLiteral("⚠️ ")) + outcome_text(record);
}
