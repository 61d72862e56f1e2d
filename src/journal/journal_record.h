#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// One write attempt as the journal of changes keeps it: what was about to be
// written (the intent, on disk before the frame goes out) and what became of
// it (the outcome, on disk after the reply).

// Which meter a write went to.
struct JournalMeter {
    QString family;       // the configuration file's name of the family: "electromag", "vortex"
    QString model;        // "Сорвел-А"
    QString device_id;    // six hexadecimal digits
    QString tag;
    int polling_address = 0;
};

struct JournalIntent {
    QString level;        // the access level: "пользователь", "сервисный", "без окна"
    QString engineer;     // who works with the program; empty: nobody said
    QString port;
    JournalMeter meter;
    QString operation;    // what the user did: "Запись", "Восстановление из файла", "Проверка токовой петли"
    QString label;        // the value as the screens name it: "Верхняя граница диапазона"
    std::optional<QString> old_value;   // as last read; nothing: never read
    QString new_value;
    int command = 0;      // the HART command that carries it
};

// NotSent: the port was lost before the frame went out. A write whose port
// was lost after it went out gets no outcome: what became of it is unknown.
enum class JournalResult { Done, Refused, NoReply, Cancelled, NotSent };

struct JournalOutcome {
    JournalResult result = JournalResult::NoReply;
    std::optional<int> code;   // the reply's response code, when it refused
    QString text;              // the refusal or the failure in words
};

// A record as read back: the intent and, when it was written, its outcome.
struct JournalRecord {
    QString id;
    QDateTime time;            // of the intent, UTC
    int utc_offset_s = 0;      // of the computer's clock then
    QString program_version;
    JournalIntent intent;
    std::optional<JournalOutcome> outcome;   // nothing: «результат неизвестен»
};

// "не прочитано" for a value never read.
QString old_value_text(const JournalRecord &record);
// "выполнено", "отказ: {text}", "нет ответа", "отменено", "не отправлено: порт пропал",
// "результат неизвестен".
QString outcome_text(const JournalRecord &record);
// Whether the write is known to have been taken.
bool outcome_done(const JournalRecord &record);

// The lines of the file: one JSON object each.
QJsonObject intent_json(const QString &id, const QDateTime &utc, int utc_offset_s, const QString &program_version,
                        const JournalIntent &intent);
QJsonObject outcome_json(const QString &id, const QDateTime &utc, int utc_offset_s, const JournalOutcome &outcome);
