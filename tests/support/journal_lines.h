#pragma once

#include "journal/journal_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <optional>

// Journals of changes written line by line, with the times a test chooses:
// what the program would have written at those moments.

// A write of the upper range to the meter `device_id`.
inline JournalIntent range_intent(const QString &device_id = QStringLiteral("001234"),
                                  const QString &new_value = QStringLiteral("100 м³/ч"))
{
    JournalIntent i;
    i.level = QStringLiteral("сервисный");
    i.engineer = QStringLiteral("Петров П. П.");
    i.port = QStringLiteral("/dev/ttyUSB0");
    i.meter = {QStringLiteral("electromag"), QStringLiteral("Сорвел-А"), device_id, QStringLiteral("FT-101"), 0};
    i.operation = QStringLiteral("Запись");
    i.label = QStringLiteral("Верхняя граница диапазона");
    i.old_value = QStringLiteral("80 м³/ч");
    i.new_value = new_value;
    i.command = 35;
    return i;
}

// Appends the intent, and its outcome when given, written at `utc` on a clock
// `utc_offset_s` from UTC; creates the file and its folder when they are not there.
inline bool append_record(const QString &path, const QDateTime &utc, int utc_offset_s, const JournalIntent &intent,
                          const std::optional<JournalOutcome> &outcome)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray lines =
        QJsonDocument(intent_json(id, utc, utc_offset_s, QStringLiteral("1.0"), intent)).toJson(QJsonDocument::Compact)
        + '\n';
    if (outcome)
        lines += QJsonDocument(outcome_json(id, utc.addSecs(1), utc_offset_s, *outcome)).toJson(QJsonDocument::Compact)
                 + '\n';
    return file.write(lines) == lines.size();
}

inline JournalOutcome done_outcome()
{
    return {JournalResult::Done, std::nullopt, {}};
}

inline JournalOutcome refused_outcome()
{
    return {JournalResult::Refused, 7, QStringLiteral("защита от записи (код 7)")};
}
