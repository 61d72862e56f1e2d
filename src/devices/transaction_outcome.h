#pragma once

#include "hart/hart_link.h"

#include <QString>
#include <optional>

// What became of one transaction of a driver: the one record of how it ended,
// from which the judgement of a write, the full read's errors, the journal of
// changes and the operations that stop on a lost port take their words.
struct TransactionOutcome {
    enum Kind {
        Answered,      // a reply whose command was carried out (a warning too)
        Refused,       // a reply whose response code refused the command
        Busy,          // response code 32 on the last try: the meter did not take it
        NoReply,       // nothing came
        BrokenReply,   // bytes came, but no whole reply to the request with a right checksum
        LostPort,      // the link failed: the port is lost
        Cancelled,     // the user cancelled the operation before the request went out
    };
    Kind kind = NoReply;
    int command = 0;
    bool changes_meter = false;          // a command that may change the meter (not one that only asks)
    std::optional<int> response_code;    // Answered, Refused, Busy
    QString text;                        // Refused, Busy: the code in words; BrokenReply: what was wrong;
                                         // LostPort: the link's words
    bool request_sent = true;            // LostPort: a write of the request had gone out
    QString unreadable;                  // Answered: why the reply's data could not be read,
                                         // in the driver's words ("ответ на команду 3: 7 байт …")

    bool port_lost() const { return kind == LostPort; }
    // Whether the meter may have taken a command that changes it, and nobody
    // knows: the port was lost once the request had gone out.
    bool result_unknown() const { return kind == LostPort && request_sent && changes_meter; }
    // Whether the request never reached the meter: the port was lost before it went out.
    bool not_sent() const { return kind == LostPort && !request_sent; }
};

// The outcome the last try's reply gives.
TransactionOutcome outcome_of_reply(int command, bool changes_meter, const LinkReply &reply);
// The outcome of a transaction whose port was lost.
TransactionOutcome lost_port_outcome(int command, bool changes_meter, const PortLost &lost);

// "не отправлено: порт пропал": a request the lost port kept from the meter.
QString not_sent_words();
// The words of a lost port: "порт пропал", "не отправлено: порт пропал",
// "результат неизвестен — порт пропал после отправки".
QString lost_port_words(const TransactionOutcome &outcome);

// "отказ: {code_text}": a refusal, the response code in words.
QString refusal_words(const QString &code_text);

// A log line's text as a reason in a record: without its sign ("❌", "⚠️"),
// a Russian first letter lowered: "❌ Ответ на команду 3: …" gives "ответ на команду 3: …".
QString reason_of_line(const QString &line);

// The outcome in the words the full read's errors and the journal use: "нет
// ответа", "отказ: защита от записи (код 7)", "неверная контрольная сумма в
// ответе на команду 15", a lost port's words, "отменено"; empty for an answer.
QString outcome_words(const TransactionOutcome &outcome);
